#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "cli/ConsoleUi.h"
#include "core/QueueMainThread.h"
#include "core/dmData.h"

namespace vistrel::cli {

// Exit statuses of every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// What every command shares: the global options, the console boxes and log, the main-thread
// queue, and the data module once a command opens it.
class TCliContext {
 public:
  std::string HomeOption;
  std::string DataOption;
  bool AssumeYes = false;
  bool Quiet = false;
  int ExitCode = kExitOk;

  // Installs the console boxes, log and main-thread queue and loads vistrel.conf, once;
  // false (message printed) when vistrel.conf cannot be read or written.
  bool Start();
  // Opens Data.db and reads the settings; false (message shown) when it cannot be opened.
  bool OpenData();

  std::filesystem::path HomeFolder() const;
  std::filesystem::path DataFolder() const;
  TQueueMainThread& Queue() { return *FQueue; }

  ~TCliContext();

 private:
  std::unique_ptr<TConsoleDialogs> FDialogs;
  TConsoleLog FLog;
  std::unique_ptr<TQueueMainThread> FQueue;
  std::unique_ptr<TdmData> FData;
  bool FStarted = false;
};

}  // namespace vistrel::cli
