#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "export/ItemExpentTools.h"

namespace vistrel {

// The export worker: takes the waiting jobs one by one, copies their pictures, filters and
// rewrites their descriptions and writes their lines, until nothing waits, the stop flag
// MyComm->bStopExp is raised, or a step fails. Then it moves the export file into place (with
// the lines finished so far) and, on the main thread, marks itself finished and calls `onEnd`.
//
// The main thread must keep serving handed-over steps until Finished(): the destructor waits
// for the thread.
class TExpentThrCls {
 public:
  enum class TEnd { Running, Done, Stopped, Failed };

  // Starts at once.
  explicit TExpentThrCls(std::unique_ptr<TItemExpentTools> itemExpentTools,
                         std::function<void()> onEnd = {});
  ~TExpentThrCls();
  TExpentThrCls(const TExpentThrCls&) = delete;
  TExpentThrCls& operator=(const TExpentThrCls&) = delete;

  bool Stop() const { return FStop; }
  void SetStop(bool value) { FStop = value; }  // kept for the window; the run reads bStopExp

  // Set on the main thread when the run has ended and the file is written.
  bool Finished() const { return FFinished; }
  // How the run ended, and why when it failed; read after Finished().
  TEnd End() const { return FEnd; }
  const std::string& Error() const { return FError; }
  // Whether the export file was written.
  bool FileWritten() const { return FFileWritten; }
  const TItemExpentTools& ItemExpentTools() const { return *FItemExpentTools; }

 private:
  void Execute();
  // One job; false, with the reason, when a step fails.
  bool ExportOne(TItemExpent& expent);

  std::unique_ptr<TItemExpentTools> FItemExpentTools;
  std::function<void()> FOnEnd;
  std::atomic<bool> FStop{false};
  std::shared_ptr<TItemExpent> FItemExpent;
  std::atomic<bool> FFinished{false};
  TEnd FEnd = TEnd::Running;
  std::string FError;
  bool FFileWritten = false;
  std::jthread FThread;  // last: starts once everything above is in place
};

}  // namespace vistrel
