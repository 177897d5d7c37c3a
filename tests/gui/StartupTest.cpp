#include <sys/wait.h>
#include <unistd.h>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <thread>

#include "GuiTestSupport.h"
#include "core/Digest.h"
#include "core/MainThread.h"
#include "gui/main/GetSysSetThr.h"
#include "gui/main/SingleInstance.h"
#include "gui/main/frmSplash.h"
#include "gui/widgets/GuiDialogs.h"

using namespace vistrel;
using namespace vistrel::test;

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
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(first.Held());
    first.Release();
    QCOMPARE(second.Acquire(lock), TSingleInstance::TResult::Acquired);
  }

  void lockNameIsTheDigestOfTheProgramPath() {
    auto lock = TSingleInstance::LockFileFor("/opt/vistrel/vistrel", "/run/x");
    QCOMPARE(QString::fromStdString(lock.string()),
             QString("/run/x/Vistrel-%1.lock")
                 .arg(QString::fromStdString(StrToMd5Hex("/opt/vistrel/vistrel"))));
  }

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
    QVERIFY(WaitWithEvents([&] { return returned.load(); }, 5000, 10));
    worker.join();
    QCOMPARE(ranOn, std::this_thread::get_id());
  }

  void mainThreadBlockedInIdleStillServesWorkers() {
    TGuiMainThread dispatcher;
    std::atomic<int> done{0};
    int counter = 0;  // touched only by handed-over steps
    auto work = [&] {
      for (int i = 0; i < 100; ++i) dispatcher.Run([&] { ++counter; });
      ++done;
    };
    std::thread a(work), b(work);
    // No event loop here: the wait itself serves the steps.
    while (done < 2) dispatcher.Idle();
    a.join();
    b.join();
    QCOMPARE(counter, 200);
  }

  void stepErrorsReachTheWorkerAndAShutDownDispatcherNeverHangsIt() {
    TGuiMainThread dispatcher;
    std::atomic<bool> caught{false};
    std::thread worker([&] {
      try {
        dispatcher.Run([] { throw std::runtime_error("boom"); });
      } catch (const std::runtime_error& e) {
        caught = std::string(e.what()) == "boom";
      }
    });
    WaitWithEvents([&] { return caught.load(); }, 5000, 10);
    worker.join();
    QVERIFY(caught);

    std::atomic<int> refused{0};
    std::thread waiting([&] {
      try {
        dispatcher.Run([] {});
      } catch (const std::runtime_error&) {
        ++refused;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it queue its step
    dispatcher.Shutdown();
    waiting.join();
    std::thread late([&] {
      try {
        dispatcher.Run([] {});
      } catch (const std::runtime_error&) {
        ++refused;
      }
    });
    late.join();
    QCOMPARE(refused.load(), 2);
  }

  void startUpThreadReadsTheSettingsAndReportsOnTheSplash() {
    TGuiFixture f;
    QStringList messages;
    TfrmSplash splash;
    frmSplash = &splash;
    splash.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QString text = splash.lblMeg->text();
      if (!text.isEmpty() && (messages.isEmpty() || messages.last() != text)) messages << text;
    });
    watch.start(5);
    MyComm->MySoftPath.clear();
    TGetSysSetThr::Create(f.Data.Dir.Str());
    QVERIFY(WaitWithEvents([] { return MyComm->bIsLoadOver.load(); }, 15000, 10));
    QVERIFY(WaitWithEvents([] { return GetSysSetThr.load() == nullptr; }, 10000, 10));
    watch.stop();
    // Steps may follow each other faster than the label is sampled; the order never changes.
    const QStringList steps{"正在进行系统初始化...", "正在读取系统设置...", "加载设置完成...."};
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.last(), steps.last());
    for (int i = 1; i < messages.size(); ++i)
      QVERIFY(steps.indexOf(messages[i - 1]) < steps.indexOf(messages[i]));
    QCOMPARE(MyComm->MySoftPath, f.Data.Dir.Str() + "/");
    QCOMPARE(MyComm->AppKeyGetMaxErr(), 5);
    QCOMPARE(MyComm->ImageItemPath(), f.Data.Dir.Str() + "/宝贝图片/");
    QVERIFY(!splash.lblVar->text().isEmpty());
    frmSplash = nullptr;
  }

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
    QTimer::singleShot(50, [] { MyComm->SetbIsExit(true); });
    QElapsedTimer clock;
    clock.start();
    TGetSysSetThr::WaitOrExit(10000);
    QVERIFY(clock.elapsed() < 5000);
  }

  void questionBoxIsTopmostWithNoAsDefault() {
    TGuiMainThread dispatcher;
    SetMainThread(&dispatcher);
    TGuiDialogs dialogs;
    QString caption, defaultText;
    bool topmost = false;
    int buttons = 0;
    bool answer = false;
    RunWhenModal([&] { answer = dialogs.AskQuestion("提示", "是否确定删除？"); },
                 [&](QWidget* w) {
                   auto* box = qobject_cast<QMessageBox*>(w);
                   if (!box) return false;
                   caption = box->windowTitle();
                   topmost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                   buttons = box->buttons().size();
                   defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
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
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
