/*
 * Sets up and tears down what every CLI command shares. Start installs the console dialogs and the
 * main-thread queue, then loads vistrel.conf from the home folder. OpenData calls Start first,
 * then opens the data module and loads the settings, so a command that needs data only has to call
 * OpenData. The destructor removes the global hooks in the reverse of install order.
 */
#include "cli/CliContext.h"

#include <iostream>

#include "core/CommonFuncs.h"
#include "core/HomeFolders.h"
#include "core/InstallConfig.h"
#include "core/MainThread.h"
#include "core/MyComm.h"

namespace vistrel::cli {

std::filesystem::path TCliContext::HomeFolder() const { return ChosenHomeFolder(HomeOption); }

std::filesystem::path TCliContext::DataFolder() const {
  return ChosenDataFolder(DataOption, HomeFolder());
}

// After the first success, later calls return at once. A failed load leaves FStarted false, so a
// later call installs everything again.
bool TCliContext::Start() {
  if (FStarted) return true;
  FDialogs = std::make_unique<TConsoleDialogs>(AssumeYes);
  SetUserDialogs(FDialogs.get());
  FQueue = std::make_unique<TQueueMainThread>();
  SetMainThread(FQueue.get());
  std::error_code ec;
  // A failure to make the folder is not reported here. Only the config load below can fail Start.
  std::filesystem::create_directories(HomeFolder(), ec);
  std::string error;
  if (!InstallConfig().Load(HomeFolder(), &error)) {
    std::cerr << "vistrel-cli: " << error << std::endl;
    return false;
  }
  FStarted = true;
  return true;
}

bool TCliContext::OpenData() {
  if (FData) return true;
  if (!Start()) return false;
  std::error_code ec;
  std::filesystem::create_directories(DataFolder(), ec);
  FData = std::make_unique<TdmData>(DataFolder());
  if (!FData->DataModuleCreate()) {
    // On failure FData is reset, so a later OpenData call tries again instead of returning true.
    FData.reset();
    return false;
  }
  MyComm->cVer = GetFileVer();
  MyComm->MySoftPath = WithTrailingSeparator(HomeFolder().string());
  // With --quiet, no log sink is set, so nothing is logged to the console.
  if (!Quiet) MyComm->SetLogSink(&FLog);
  MyComm->GetSysSet();
  return true;
}

TCliContext::~TCliContext() {
  // The data module is released first, while the main-thread queue and dialogs it may use are
  // still installed. The global pointers are cleared before the members they point to are
  // destroyed.
  FData.reset();
  SetMainThread(nullptr);
  SetUserDialogs(nullptr);
}

}  // namespace vistrel::cli
