#include <QSignalSpy>
#include <QtTest>

#include <future>
#include <thread>

#include "GuiTestSupport.h"
#include "core/MainThread.h"
#include "gui/widgets/BackgroundCall.h"

using namespace vistrel;
using namespace vistrel::test;

class BackgroundCallTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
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
};

QTEST_MAIN(BackgroundCallTest)
#include "BackgroundCallTest.moc"
