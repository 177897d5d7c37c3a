#include "gui/main/EntrySequence.h"

#include <QApplication>
#include <filesystem>
#include <memory>

#include "core/HomeFolders.h"
#include "core/InstallConfig.h"
#include "core/MyComm.h"
#include "core/UserDialogs.h"
#include "core/dmData.h"
#include "gui/main/GetSysSetThr.h"
#include "gui/main/GuiMainThread.h"
#include "gui/main/SingleInstance.h"
#include "gui/main/frmMain.h"
#include "gui/main/frmSplash.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/GuiDialogs.h"
#include "gui/widgets/QtTranslations.h"

namespace vistrel {

namespace {
constexpr int kStartWaitMs = 15000;
constexpr int kEndWaitMs = 1000;
}  // namespace

int RunVistrel(const TDesktopOptions& options) {
  // The look and the title first, so that the splash already wears them.
  InitVistrelResources();
  // Qt's own texts in the seller's language too; the browser takes the default locale.
  const QLocale locale = DesktopLocale();
  QLocale::setDefault(locale);
  InstallQtTranslations(locale);
  UseCjkFont();
  ApplyTheme(QStringLiteral("Emerald Light Slate"));  // without it the default look stays
  // Names the user's folders Qt and the browser engine use (~/.cache/vistrel, ...).
  QApplication::setApplicationName(QStringLiteral("vistrel"));
  QApplication::setWindowIcon(ResourceIcon("vistrel"));

  TGuiMainThread dispatcher;
  SetMainThread(&dispatcher);
  TGuiDialogs dialogs;
  SetUserDialogs(&dialogs);
  struct TUninstall {
    TGuiMainThread& D;
    ~TUninstall() {
      D.Shutdown();
      SetMainThread(nullptr);
      SetUserDialogs(nullptr);
    }
  } uninstall{dispatcher};

  // The splash is painted at once: nothing else draws until the event loop runs.
  frmSplash = new TfrmSplash();
  frmSplash->show();
  frmSplash->repaint();

  // One running copy per program file: the lock is named by the digest of the file's path, so
  // a second start of the same file ends here while a copy in another folder runs.
  TSingleInstance instance;
  std::string program = QApplication::applicationFilePath().toStdString();
  if (instance.Acquire(TSingleInstance::LockFileFor(program)) == TSingleInstance::TResult::Taken) {
    delete frmSplash;
    ShowMeg(1, "程序已经运行中，不能重复运行！");
    return EXIT_FAILURE;
  }

  // Read only once this copy is the one running, so two first starts cannot each make a
  // cipher key. (The instance name is digested in the built-in code page, the same for all.)
  std::filesystem::path home = ChosenHomeFolder(options.Home);
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  std::string error;
  if (!InstallConfig().Load(home, &error)) {
    // A cipher key that cannot be kept would make every stored secret unreadable next time.
    delete frmSplash;
    ShowMeg(1, "读取安装设置失败：" + error);
    return EXIT_FAILURE;
  }

  // The database (in the current folder unless an installed copy keeps it apart); only once it
  // is open does the start-up thread begin.
  const std::filesystem::path dataFolder = ChosenDataFolder(options.Data, home);
  std::filesystem::create_directories(dataFolder, ec);
  auto data = std::make_unique<TdmData>(dataFolder);
  if (!data->DataModuleCreate()) {  // it has said "连接数据库失败！"
    delete frmSplash;
    return EXIT_FAILURE;
  }
  MyComm->cHelpUrl = InstallConfig().HelpUrl();
  TGetSysSetThr::Create(home.string());

  // The splash stays while this thread runs the steps the start-up thread hands over; a start
  // that takes too long goes on to the main window, and the remaining steps run from its loop.
  WaitForStartUpThread(kStartWaitMs);

  // The main window replaces the splash unless the program is already closing.
  int status = EXIT_SUCCESS;
  if (!MyComm->bIsExit()) {
    auto main = std::make_unique<TfrmMain>();
    delete frmSplash;
    main->show();
    status = QApplication::exec();
    main.reset();
  }
  delete frmSplash;
  // A start-up thread still pausing or waiting for this thread is answered now, not never.
  MyComm->SetbIsExit(true);
  TGetSysSetThr::ExitRaised();
  dispatcher.Shutdown();
  WaitForStartUpThread(kEndWaitMs);
  return status;
}

}  // namespace vistrel
