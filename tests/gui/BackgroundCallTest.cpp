#include <QCloseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <future>
#include <thread>

#include "GuiTestSupport.h"
#include "core/MainThread.h"
#include "gui/widgets/BackgroundCall.h"
#include "gui/widgets/Duration.h"
#include "gui/widgets/LogPane.h"
#include "gui/widgets/RunWindowLife.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// A run as a run window sees it: going or not, and how often it was asked to stop.
struct TFakeRun {
  bool Going = false;
  int Stops = 0;
  QList<bool> Shown;  // the window's switches, idle true
  TRunWindowLife Life{[this] { return Going; }, [this] { ++Stops; },
                      [this](bool idle) { Shown << idle; }};
};

}  // namespace

class BackgroundCallTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A burst comes in as one edit, newest on top, after the ones before it; past the limit the
  // oldest lines go, whether they were shown or waiting.
  void logPaneKeepsTheNewestLinesOnTop() {
    TLogPane pane;
    auto lines = [&] { return pane.toPlainText().split(QLatin1Char('\n')); };
    pane.AddLine(QStringLiteral("一"));
    pane.AddLine(QStringLiteral("二"));
    QVERIFY(pane.toPlainText().isEmpty());
    QTRY_COMPARE(lines(), (QStringList{"二", "一"}));
    pane.AddLine(QStringLiteral("三"));
    pane.Flush();
    QCOMPARE(lines(), (QStringList{"三", "二", "一"}));

    for (int i = 0; i < TLogPane::kMaxLines + 5; ++i) pane.AddLine(QString::number(i));
    pane.Flush();
    QStringList shown = lines();
    QCOMPARE(shown.size(), TLogPane::kMaxLines);
    QCOMPARE(shown.first(), QString::number(TLogPane::kMaxLines + 4));
    QCOMPARE(shown.last(), QStringLiteral("5"));
    pane.AddLine(QStringLiteral("新"));
    pane.Flush();
    shown = lines();
    QCOMPARE(shown.size(), TLogPane::kMaxLines);
    QCOMPARE(shown.first(), QStringLiteral("新"));
    QCOMPARE(shown.last(), QStringLiteral("6"));

    pane.AddLine(QStringLiteral("待"));
    pane.Clear();
    pane.Flush();
    QVERIFY(pane.toPlainText().isEmpty());
  }

  void jobRunsAsideWhileTheMainThreadServesItAndASecondStartIsRefused() {
    TGuiFixture f;
    TBackgroundCall call;
    QSignalSpy finished(&call, &TBackgroundCall::Finished);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id jobThread, stepThread;
    bool secondRan = false;
    QVERIFY(call.Start([&] {
      jobThread = std::this_thread::get_id();
      MainThread().Run([&] { stepThread = std::this_thread::get_id(); });
      released.wait();
    }));
    QVERIFY(call.Busy());
    QVERIFY(!call.Start([&] { secondRan = true; }));
    // The event loop serves the job's step while the job is still running.
    QTRY_VERIFY(stepThread == std::this_thread::get_id());
    QVERIFY(call.Busy());
    QCOMPARE(finished.count(), 0);
    release.set_value();
    QVERIFY(finished.wait(10000));
    QVERIFY(!call.Busy());
    QVERIFY(jobThread != std::this_thread::get_id());
    QVERIFY(!secondRan);

    // Once it has finished, the next click starts the next job.
    QVERIFY(call.Start([] {}));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 2);
  }

  void jobRefusedByAClosingProgramStillFinishes() {
    TGuiFixture f;
    TBackgroundCall call;
    QSignalSpy finished(&call, &TBackgroundCall::Finished);
    f.Dispatcher.Shutdown();
    bool ran = false;
    QVERIFY(call.Start([&] { MainThread().Run([&] { ran = true; }); }));
    QVERIFY(finished.wait(10000));
    QVERIFY(!ran);
    QVERIFY(!call.Busy());
  }

  // Start runs the window's start once: not for a second click during the first one's warning,
  // not while the run goes; the window turns running once started and idle at the end.
  void runWindowLifeStartsOnceAndTurnsIdleAtTheEnd() {
    TFakeRun run;
    QSignalSpy finished(&run.Life, &TRunWindowLife::Finished);
    QVERIFY(!run.Life.Start([] { return false; }));  // refused: nothing switches
    QVERIFY(run.Shown.isEmpty() && run.Life.Idle());
    int starts = 0;
    bool secondStarted = true;
    QVERIFY(run.Life.Start([&] {
      ++starts;
      // A second click while the first start's warning is open.
      secondStarted = run.Life.Start([&] { return ++starts, run.Going = true; });
      run.Going = true;
      return true;
    }));
    QVERIFY(!secondStarted);
    QCOMPARE(starts, 1);
    QCOMPARE(run.Shown, QList<bool>{false});
    QVERIFY(!run.Life.Start([&] { return ++starts, true; }));
    QCOMPARE(starts, 1);
    run.Life.Stop();
    QCOMPARE(run.Stops, 1);
    run.Going = false;
    run.Life.RunEnded();
    QCOMPARE(run.Shown, (QList<bool>{false, true}));
    QCOMPARE(finished.count(), 1);
    QVERIFY(run.Life.Idle());
  }

  // A close during a run stops it and waits in an event loop that keeps serving the worker
  // until the run's end; a close asked for meanwhile is refused; a close when idle is at once.
  void runWindowLifeWaitsForTheEndOnCloseAndRefusesACloseMeanwhile() {
    TFakeRun run;
    QVERIFY(run.Life.Start([&] { return run.Going = true; }));
    bool closeRefused = false, queryRefused = false, waiting = false;
    QTimer::singleShot(20, &run.Life, [&] {
      waiting = run.Life.Waiting();
      QCloseEvent again;
      closeRefused = !run.Life.CloseEvent(&again) && !again.isAccepted();
      queryRefused = !run.Life.StopForClose();
      run.Going = false;
      run.Life.RunEnded();
    });
    QCloseEvent close;
    QVERIFY(run.Life.CloseEvent(&close));
    QVERIFY(close.isAccepted());
    QCOMPARE(run.Stops, 1);
    QVERIFY(waiting);
    QVERIFY(closeRefused);
    QVERIFY(queryRefused);
    QVERIFY(!run.Life.Waiting() && run.Life.Idle());
    QVERIFY(run.Life.StopForClose());  // idle: nothing to wait for
    QCOMPARE(run.Stops, 1);
  }

  void formatDurationShowsMinutesThenHours_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "00:00";
    QTest::newRow("seconds") << qint64(59) << "00:59";
    QTest::newRow("minutes") << qint64(61) << "01:01";
    QTest::newRow("just under an hour") << qint64(3599) << "59:59";
    QTest::newRow("an hour") << qint64(3600) << "1:00:00";
    QTest::newRow("hours") << qint64(36061) << "10:01:01";
  }
  void formatDurationShowsMinutesThenHours() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatDuration(seconds), text);
  }
};

QTEST_MAIN(BackgroundCallTest)
#include "BackgroundCallTest.moc"
