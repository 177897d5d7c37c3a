/*
 * Checks the program's start-up under QtTest. It covers the single-instance lock, which is keyed
 * by the program's path, and the dispatcher through which worker threads hand steps to the main
 * thread and wait for them. It also covers the start-up thread that reads the settings while
 * reporting on the splash, and the whole start stopping on a settings file it cannot read. Several
 * tests share process-wide state: the global frmSplash, MyComm and the installed main thread. The
 * tests that set frmSplash or the main thread put them back to null before they end.
 */
#include <sys/wait.h>
#include <unistd.h>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <future>
#include <semaphore>
#include <thread>

#include "GuiTestSupport.h"
#include "core/DataCompactor.h"
#include "core/Digest.h"
#include "core/MainThread.h"
#include "gui/main/EntrySequence.h"
#include "gui/main/GetSysSetThr.h"
#include "gui/main/SingleInstance.h"
#include "gui/main/frmSplash.h"
#include "gui/widgets/GuiDialogs.h"
#include "support/FreePages.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// A dispatcher that tells when a worker's step has been queued.
class TWatchedDispatcher : public TGuiMainThread {
 public:
  // Starts at zero, so an acquire blocks until the first step is queued; each queued step adds
  // one.
  std::counting_semaphore<> Queued{0};

 protected:
  // The base hook runs before the release, so whatever it does is finished by the time a thread
  // blocked on Queued wakes.
  void OnQueued() override {
    TGuiMainThread::OnQueued();
    Queued.release();
  }
};

// Every text a label paints, in order, each once.
class TPaintedTexts : public QObject {
 public:
  // The label must outlive this filter; in the test it is declared after the splash, so it is
  // destroyed first.
  explicit TPaintedTexts(QLabel* label) : FLabel(label) { label->installEventFilter(this); }
  // Reads the text at each Paint and records it only if it differs from the last one recorded, so
  // paints of "A", "A", "B", "A" give A, B, A; returning false lets the paint go ahead.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FLabel && event->type() == QEvent::Paint && !FLabel->text().isEmpty() &&
        (Texts.isEmpty() || Texts.last() != FLabel->text()))
      Texts << FLabel->text();
    return false;
  }
  QStringList Texts;

 private:
  QLabel* FLabel;
};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void secondStartOfTheSameFileIsRefused() {
    TTempDir dir;
    auto lock = TSingleInstance::LockFileFor("/opt/vistrel/vistrel", dir.Path());
    TSingleInstance first, second, copy;
    QCOMPARE(first.Acquire(lock), TSingleInstance::TResult::Acquired);
    QCOMPARE(second.Acquire(lock), TSingleInstance::TResult::Taken);
    // A copy in another folder has its own name.
    auto other = TSingleInstance::LockFileFor("/home/u/vistrel/vistrel", dir.Path());
    QVERIFY(other != lock);
    QCOMPARE(copy.Acquire(other), TSingleInstance::TResult::Acquired);
    // Another process is refused too, and the first holder keeps its lock.
    pid_t child = fork();
    if (child == 0) {
      TSingleInstance again;
      _exit(again.Acquire(lock) == TSingleInstance::TResult::Taken ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    // WIFEXITED is checked first, so a child that crashed does not pass by chance.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(first.Held());
    first.Release();
    QCOMPARE(second.Acquire(lock), TSingleInstance::TResult::Acquired);
  }

  // The lock path is the given folder plus "Vistrel-", the MD5 hex of the program path, and
  // ".lock".
  void lockNameIsTheDigestOfTheProgramPath() {
    auto lock = TSingleInstance::LockFileFor("/opt/vistrel/vistrel", "/run/x");
    QCOMPARE(QString::fromStdString(lock.string()),
             QString("/run/x/Vistrel-%1.lock")
                 .arg(QString::fromStdString(StrToMd5Hex("/opt/vistrel/vistrel"))));
  }

  // The lock path is a symbolic link to a file that does not exist; Acquire must report
  // Unavailable and leave the target uncreated.
  void plantedLinkIsNotFollowed() {
    TTempDir dir;
    auto lock = dir / "Vistrel-X.lock";
    std::filesystem::create_symlink(dir / "target", lock);
    TSingleInstance instance;
    QCOMPARE(instance.Acquire(lock), TSingleInstance::TResult::Unavailable);
    QVERIFY(!std::filesystem::exists(dir / "target"));
  }

  void workerStepRunsOnTheMainThreadWhileItWaits() {
    TGuiMainThread dispatcher;
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
      dispatcher.Run([&] { ranOn = std::this_thread::get_id(); });
      returned = true;
    });
    // QTRY_VERIFY runs this thread's event loop while it polls, and that is where the worker's
    // step gets served.
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 5000);
    worker.join();
    // ranOn is written by the step and read only after join, so the worker's return orders the
    // two.
    QCOMPARE(ranOn, std::this_thread::get_id());
  }

  void mainThreadBlockedInIdleStillServesWorkers() {
    TGuiMainThread dispatcher;
    std::atomic<int> done{0};
    int counter = 0;  // touched only by handed-over steps
    auto work = [&] {
      // Each Run returns only after its step has run, so both workers hand over 100 steps each,
      // 200 in all.
      for (int i = 0; i < 100; ++i) dispatcher.Run([&] { ++counter; });
      ++done;
    };
    std::thread a(work), b(work);
    // No event loop here: the wait itself serves the steps.
    while (done < 2) dispatcher.Idle();
    a.join();
    b.join();
    // counter is a plain int because every step runs on this thread.
    QCOMPARE(counter, 200);
  }

  void idleNeverRunsTheEventLoop() {
    // A blocking fetch calls Idle() at every progress tick; events handled there would let a
    // second click start the same work inside the first.
    TGuiMainThread dispatcher;
    bool delivered = false;
    QTimer::singleShot(0, &dispatcher, [&] { delivered = true; });
    dispatcher.Idle();
    QVERIFY(!delivered);
    // The zero-delay timer fires only once QTRY_VERIFY processes events, which proves Idle left it
    // queued.
    QTRY_VERIFY(delivered);
  }

  void stepErrorsReachTheWorker() {
    TGuiMainThread dispatcher;
    // The lambda returns the caught message, or an empty string if Run returned without throwing.
    std::future<std::string> error = std::async(std::launch::async, [&] {
      try {
        dispatcher.Run([] { throw std::runtime_error("boom"); });
      } catch (const std::runtime_error& e) {
        return std::string(e.what());
      }
      return std::string();
    });
    QTRY_VERIFY(error.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QCOMPARE(error.get(), std::string("boom"));
  }

  void shutDownRefusesTheStepThatWaitsAndEveryLaterOne() {
    TWatchedDispatcher dispatcher;
    std::atomic<int> ran{0};
    // Gives true only when Run throws runtime_error, and ran counts the steps that did execute.
    auto runOnce = [&] {
      try {
        dispatcher.Run([&] { ++ran; });
      } catch (const std::runtime_error&) {
        return true;
      }
      return false;
    };
    std::future<bool> waiting = std::async(std::launch::async, runOnce);
    // Its step is queued now, and this thread has served nothing since.
    dispatcher.Queued.acquire();
    // Shutdown comes after the step is queued but before it is served, so the waiting Run must
    // throw rather than run it.
    dispatcher.Shutdown();
    QVERIFY(waiting.get());
    std::future<bool> late = std::async(std::launch::async, runOnce);
    QVERIFY(late.get());
    // Neither the waiting step nor the later one ran.
    QCOMPARE(ran.load(), 0);
  }

  void startUpThreadReadsTheSettingsAndReportsOnTheSplash() {
    TGuiFixture f;
    TfrmSplash splash;
    // The start-up thread reports through the global frmSplash, which is cleared again at the end.
    frmSplash = &splash;
    splash.show();
    TPaintedTexts painted(splash.lblMeg);
    // Cleared so the check below proves the thread sets it to the data folder plus "/".
    MyComm->MySoftPath.clear();
    TGetSysSetThr* thr = TGetSysSetThr::Create(f.Data.Dir.Str());
    // It cannot end before this thread serves its steps, so the spy sees the end.
    QSignalSpy ended(thr, &QThread::finished);
    QVERIFY(ended.wait(20000));
    QVERIFY(MyComm->bIsLoadOver);
    // Each step's message is on screen before the step's work holds this thread.
    QCOMPARE(painted.Texts,
             (QStringList{"正在进行系统初始化...", "正在读取系统设置...", "加载设置完成...."}));
    QCOMPARE(MyComm->MySoftPath, f.Data.Dir.Str() + "/");
    QCOMPARE(MyComm->AppKeyGetMaxErr(), 5);
    QCOMPARE(MyComm->ImageItemPath(), f.Data.Dir.Str() + "/宝贝图片/");
    QVERIFY(!splash.lblVar->text().isEmpty());
    QVERIFY(WaitForStartUpThread(0));
    frmSplash = nullptr;
  }

  void startUpCompactsOnlyWhenAFifthIsFree_data() {
    QTest::addColumn<int>("freePages");
    QTest::addColumn<int>("usedPages");
    QTest::addColumn<bool>("compacted");
    // 50 free out of 500 pages is a tenth, below a fifth, so no compaction; 300 free out of 300 is
    // above it.
    QTest::newRow("a tenth free") << 50 << 450 << false;
    QTest::newRow("most free") << 300 << 0 << true;
  }
  void startUpCompactsOnlyWhenAFifthIsFree() {
    QFETCH(int, freePages);
    QFETCH(int, usedPages);
    QFETCH(bool, compacted);
    TGuiFixture f;
    LeaveFreePages(f.Data.Data->DataFile(), freePages, usedPages);
    TGetSysSetThr* thr = TGetSysSetThr::Create(f.Data.Dir.Str());
    QSignalSpy ended(thr, &QThread::finished);
    QVERIFY(ended.wait(20000));
    TDataCompactor::TFreeSpace space;
    QVERIFY(TDataCompactor(f.Data.Data->DataFile()).ReadFreeSpace(space));
    // Compaction leaves no free pages. Without it, at least nine tenths of the free pages must
    // remain: with 50 free, integer maths gives 50 * 9 / 10 = 45.
    QCOMPARE(space.FreePages == 0, compacted);
    QVERIFY(space.FreePages >= freePages * 9 / 10 || compacted);
    QCOMPARE(MyComm->AppKeyGetMaxErr(), 5);
  }

  // lblMeg changes the label only while frmSplash is set and the splash is shown; a hidden splash,
  // or a null frmSplash, leaves the text as it was.
  void splashMessageOnlyWhileTheSplashIsShown() {
    TGuiFixture f;
    TfrmSplash splash;
    frmSplash = &splash;
    TGetSysSetThr::lblMeg("hidden");
    QCOMPARE(splash.lblMeg->text(), QString());
    splash.show();
    TGetSysSetThr::lblMeg("shown");
    QCOMPARE(splash.lblMeg->text(), QStringLiteral("shown"));
    frmSplash = nullptr;
    TGetSysSetThr::lblMeg("gone");
    QCOMPARE(splash.lblMeg->text(), QStringLiteral("shown"));
  }

  void finalPauseEndsWhenTheProgramCloses() {
    TGuiFixture f;
    // With no exit raised, a zero wait returns false.
    QVERIFY(!TGetSysSetThr::WaitOrExit(0));
    std::future<bool> pause =
        std::async(std::launch::async, [] { return TGetSysSetThr::WaitOrExit(60000); });
    // WaitingForExit counts threads in the pause; the test waits until the worker is inside it
    // before raising the exit.
    QTRY_COMPARE(TGetSysSetThr::WaitingForExit(), 1);
    MyComm->SetbIsExit(true);
    TGetSysSetThr::ExitRaised();
    // Woken, not timed out: the pause would still have most of its minute to go.
    QTRY_COMPARE(TGetSysSetThr::WaitingForExit(), 0);
    QVERIFY(pause.get());
    // Once the exit flag is set, the pause answers true.
    QVERIFY(TGetSysSetThr::WaitOrExit(60000));
  }

  void questionBoxIsTopmostWithNoAsDefault() {
    TGuiMainThread dispatcher;
    // Dialogs go through the installed main thread, so one is installed for this test and removed
    // at its end.
    SetMainThread(&dispatcher);
    TGuiDialogs dialogs;
    QString caption, defaultText;
    bool topmost = false;
    int buttons = 0;
    bool answer = false;
    RunWhenModal([&] { answer = dialogs.AskQuestion("提示", "是否确定删除？"); },
                 [&](QWidget* w) {
                   auto* box = qobject_cast<QMessageBox*>(w);
                   // Returning false for any other widget keeps RunWhenModal looking until the
                   // message box appears.
                   if (!box) return false;
                   caption = box->windowTitle();
                   topmost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                   buttons = box->buttons().size();
                   defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
                   // Yes is clicked after the box is read, so AskQuestion returns true.
                   box->button(QMessageBox::Yes)->click();
                   return true;
                 });
    QVERIFY(answer);
    QCOMPARE(caption, QStringLiteral("提示"));
    QVERIFY(topmost);
    QCOMPARE(buttons, 2);
    QCOMPARE(defaultText, QStringLiteral("否(&N)"));
    SetMainThread(nullptr);
  }

  // The whole start of the program, so it runs last: it installs its own look and services.
  // A settings file that cannot be read as it stands stops the start and is left as it is.
  void anUnreadableSettingsFileStopsTheStartWithItsMessage_data() {
    // Each row gives the file's bytes and a fragment the error message must contain. The damaged
    // DesKey row has 15 hex digits where the others have 16.
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown code page") << QByteArray("CodePage=NOPE\nDesKey=0123456789ABCDEF\n")
                                       << QStringLiteral("CodePage=NOPE");
    QTest::newRow("damaged DesKey") << QByteArray("ApiUrl=http://h/r\nDesKey=0123456789ABCDE\n")
                                    << QStringLiteral("第 2 行的 DesKey");
    QTest::newRow("garbage") << QByteArray("\x13\x88garbage\x01\nDesKey=0123456789ABCDEF\n")
                             << QStringLiteral("第 1 行");
  }
  void anUnreadableSettingsFileStopsTheStartWithItsMessage() {
    QFETCH(QByteArray, conf);
    QFETCH(QString, named);
    TTempDir home;
    WriteFile(home / "vistrel.conf", conf.toStdString());
    // VISTREL_HOME points the program at the temporary folder, and it is unset afterwards.
    qputenv("VISTREL_HOME", QByteArray::fromStdString(home.Path().string()));
    QString text;
    int status = EXIT_SUCCESS;
    RunWhenModal([&] { status = RunVistrel(); },
                 [&](QWidget* w) {
                   auto* box = qobject_cast<QMessageBox*>(w);
                   if (!box) return false;
                   text = box->text();
                   box->button(QMessageBox::Ok)->click();
                   return true;
                 });
    qunsetenv("VISTREL_HOME");
    QCOMPARE(status, EXIT_FAILURE);
    QVERIFY2(text.startsWith(QStringLiteral("读取安装设置失败：")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromStdString((home / "vistrel.conf").string())),
             qPrintable(text));
    QVERIFY2(text.contains(named), qPrintable(text));
    // The unreadable file is left byte for byte as it was, and no database is created.
    QCOMPARE(ReadFile(home / "vistrel.conf"), conf.toStdString());
    QVERIFY(!std::filesystem::exists(home / "Data.db"));
  }
};

// QTEST_MAIN creates the application object; the moc include is needed because StartupTest
// declares Q_OBJECT in this .cpp.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
