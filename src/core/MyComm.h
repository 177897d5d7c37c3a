#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "core/LogSink.h"

namespace vistrel {

class TdmData;

// Program-wide common services: settings read from tSetSys, the picture folders, the program
// folder and version, the stop and exit flags every long job polls, and the log.
class TMyComm {
 public:
  explicit TMyComm(TdmData& data);

  // Settings of tSetSys, read once at start-up.
  void GetSysSet();
  // Trimmed value of `key`, or `defValue` when there is no row or the read fails.
  std::string GetKey(const std::string& key, const std::string& defValue);
  // Inserts or updates the row of `key`; false on any failure.
  bool SetKey(const std::string& key, const std::string& value);

  static std::string ItemIdToStr(const std::string& itemId) { return itemId; }

  // Main thread only; dropped while no log sink is installed.
  void Wlog(const std::string& logStr);
  // Any thread: the line is written on the main thread before this returns.
  void WlogThr(const std::string& logStr);
  // WlogThr for a line that must not be lost and a caller that must not throw (a worker
  // reporting a fault): when the main log cannot take it, it goes to standard error.
  void WlogThrNoThrow(const std::string& logStr) noexcept;
  void SetLogSink(ILogSink* sink) { FLogSink = sink; }
  // Listeners are told each line just before the sink writes it, sink or none (a console
  // clears its live status line first). Main thread only.
  void AddLogListener(ILogSink* listener);
  void RemoveLogListener(ILogSink* listener);

  // Reading makes sure the folder exists and answers it, or empty when it cannot be made.
  std::string ImageItemPath() const;
  void SetImageItemPath(const std::string& path);
  const std::string& ImageItemPathUrl() const { return FImageItemPathUrl; }
  std::string ImageDescPath() const;
  void SetImageDescPath(const std::string& path);
  const std::string& ImageDescPathUrl() const { return FImageDescPathUrl; }

  int AppKeyGetMaxErr() const { return FAppKeyGetMaxErr; }
  int MaxReGetAppKeyCount() const { return FMaxReGetAppKeyCount; }
  int ReGetDescDiff() const { return FReGetDescDiff; }

  bool bIsExit() const { return FIsExit; }
  // True also raises bStopGet and bStopExp.
  void SetbIsExit(bool value);

  std::string cHelpUrl;
  std::atomic<bool> bStopGet{false};
  std::atomic<bool> bStopExp{false};
  std::string MySoftPath;
  std::string cVer;
  std::atomic<bool> bIsLoadOver{false};

 private:
  static std::string EnsureFolder(const std::string& path);

  TdmData& FData;
  ILogSink* FLogSink = nullptr;
  std::vector<ILogSink*> FLogListeners;
  std::string FImageItemPath, FImageItemPathUrl;
  std::string FImageDescPath, FImageDescPathUrl;
  int FAppKeyGetMaxErr = 0;
  int FMaxReGetAppKeyCount = 0;
  int FReGetDescDiff = 0;
  std::atomic<bool> FIsExit{false};
};

// The one instance, created by the data module.
extern TMyComm* MyComm;

}  // namespace vistrel
