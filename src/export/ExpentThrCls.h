#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "export/ItemExpentTools.h"

namespace vistrel {

// The export run's workers: each takes the next waiting job, copies its pictures, filters and
// rewrites its description and makes its line, until nothing waits, the stop flag
// MyComm->bStopExp is raised, or a step fails. Several jobs are worked on at once, yet the
// lines reach the file in the order the jobs were taken, so the file is the same whatever the
// number of workers. A job ends when its line is in the file: "导出完成", or "导出错误" when its
// pictures could not all be copied or a step failed. The stop lets the jobs at hand end and
// takes no other, so no job is left half done. At the end the export file is moved into place
// (with the lines finished so far); when it cannot be, every job whose line it held ends
// "导出错误" with the reason. Then, on the main thread, the run is marked finished and `onEnd`
// called.
//
// The main thread must keep serving handed-over steps until Finished(): the destructor waits
// for the threads.
class TExpentThrCls {
 public:
  enum class TEnd { Running, Done, Stopped, Failed };

  // Starts at once, with `workers` jobs at a time (at least one).
  explicit TExpentThrCls(std::unique_ptr<TItemExpentTools> itemExpentTools,
                         std::function<void()> onEnd = {}, int workers = 1);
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
  // Whether the export file was written, and why not.
  bool FileWritten() const { return FFileWritten; }
  const std::string& FileError() const { return FFileError; }
  const TItemExpentTools& ItemExpentTools() const { return *FItemExpentTools; }

 private:
  // Lines made ahead of the oldest unfinished job that may wait in memory: one slow job (a
  // large picture to re-encode) must not let the others pile up a shop's descriptions.
  static constexpr uint64_t kMaxAhead = 64;

  // How a job ended, kept until its turn in the file comes.
  struct TOutcome {
    std::shared_ptr<TItemExpent> Job;
    std::optional<std::string> Line;  // none when a step failed
    int Status = kExpStDone;
    std::string Remark;
  };

  void Execute();
  // One worker's loop.
  void Work();
  // One job: its encoded line, status and remark, or false with the reason when a step fails;
  // `itemOnly` when the failure is the item's own (a rule that cannot run on its description or
  // title), so the other jobs go on.
  bool ExportOne(TItemExpent& expent, TOutcome& outcome, std::string& error, bool& itemOnly);
  // The job of `ticket` is over; writes every line whose turn has come, then shows those jobs'
  // ends.
  void Deliver(uint64_t ticket, TOutcome outcome);
  // Main thread: the jobs whose turn came show their ends.
  void ShowEnded(std::vector<TOutcome>& ended);
  // Main thread, at the end: jobs taken but not in the file wait again; when the file was not
  // written, the jobs whose lines it held end "导出错误".
  void SettleJobs();
  // Ends the taking of jobs: `end` and, for a failure, why and in which item.
  void Halt(TEnd end, const std::string& error = {}, const std::string& num_iid = {});

  std::unique_ptr<TItemExpentTools> FItemExpentTools;
  std::function<void()> FOnEnd;
  const int FWorkers;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FFinished{false};
  TEnd FEnd = TEnd::Running;
  std::string FError;
  bool FFileWritten = false;
  std::string FFileError;
  // Jobs whose lines went into the file, for the case it cannot be written. Main thread. A
  // long choice drops its finished jobs, so the list is pruned of those now and then.
  std::vector<std::weak_ptr<TItemExpent>> FWrittenJobs;
  size_t FPruneAt = 1024;

  std::mutex FTakeLock;  // a job and its ticket are taken together
  std::atomic<uint64_t> FNextTicket{0};
  std::mutex FOrderLock;
  std::condition_variable FOrderMoved;
  uint64_t FNextWrite = 0;
  std::map<uint64_t, TOutcome> FReady;
  std::vector<std::shared_ptr<TItemExpent>> FUnticketed;  // taken as a step failed
  std::atomic<bool> FHalted{false};
  std::mutex FEndLock;
  TEnd FWorkEnd = TEnd::Done;  // the worst end any worker met
  std::string FFailedIid;

  std::jthread FThread;  // last: starts once everything above is in place
};

}  // namespace vistrel
