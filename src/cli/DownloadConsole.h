#pragma once
#include <signal.h>

#include <atomic>
#include <iostream>
#include <string>

#include "cli/CliContext.h"
#include "download/DownloadSession.h"

namespace vistrel::cli {

// While it lives, the first Ctrl-C asks a download to stop (Interrupted() turns true); a second
// one ends the program as usual.
class TInterruptGuard {
 public:
  TInterruptGuard();
  ~TInterruptGuard();
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;

 private:
  struct sigaction FPrevious {};
  bool FInstalled = false;
};

// The flag Ctrl-C raises under a TInterruptGuard, for the collecting loops to read.
const std::atomic<bool>& InterruptFlag();
inline bool Interrupted() { return InterruptFlag(); }

// The longest start of `text` (whole characters) that fits in `columns` of a terminal.
std::string FitToColumns(const std::string& text, size_t columns);

// The console face of a download session: one line per ended task on standard output and,
// on a terminal, a live line with the counts and what each worker is doing.
class TConsoleDownload : public IDownloadObserver {
 public:
  TConsoleDownload(const TDownloadSession& session, bool live, bool clearForLog)
      : FSession(session), FLive(live), FClearForLog(clearForLog) {}

  // A task that has ended gets one line: identifier, status, remark, title.
  void TaskChanged(const tItemCls& task) override {
    // The remark is the last value a worker sets when a task ends.
    if (task.GetSt() != tItemCls::kLoaded && task.GetSt() != tItemCls::kFailed) return;
    if (task.Remark().empty()) return;
    Print(task.Num_iid() + '\t' + tItemCls::GetStText(task.GetSt()) + '\t' + task.Remark() + '\t' +
          task.Title());
  }
  // Log lines start on a line of their own, not behind the live line.
  void LogLine(const std::string&) override {
    if (FClearForLog) ClearLive();
  }

  void Print(const std::string& line) {
    ClearLive();
    std::cout << line << '\n' << std::flush;
  }

  void DrawLive();

  void ClearLive() {
    if (!FLiveShown) return;
    std::cout << "\r\033[K" << std::flush;
    FLiveShown = false;
  }

 private:
  // Counts, then each worker's current text, every worker getting an equal share of the line.
  std::string LiveText(size_t columns) const;

  const TDownloadSession& FSession;
  const bool FLive, FClearForLog;
  bool FLiveShown = false;
};

// Looks the shop up and collects the items of its search pages; Ctrl-C ends the page loop.
// False (message shown) when the shop cannot be looked up.
bool CollectShopItems(const TShopPages& pages, tItemUrlList& found);

// Tasks for those of the found items that are not in the store, with a line of how many were
// which. False (message printed) when the store cannot be read.
bool AddOnlyNewItems(const tItemUrlList& found, TDownloadSession& session, TNewItemCounts& counts);

// Tasks to download the stored items of the choice again: how many were added, or -1 (message
// printed) when the store cannot be read.
int AddStoredChoice(const TStoredChoice& choice, TDownloadSession& session);

// Starts `threads` workers and serves them until the last has ended; Ctrl-C stops them between
// steps.
void RunDownloadSession(TDownloadSession& session, int threads, TConsoleDownload& console,
                        TCliContext& ctx);

// Prints the counts of the run; answers the exit status (success only when every task was
// downloaded and no page failed).
int DownloadSummary(const TDownloadSession& session, bool pagesFailed);

}  // namespace vistrel::cli
