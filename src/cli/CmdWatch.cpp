/*
 * Runs each entry of a watch file once. It first reads and validates the whole file, takes a lock
 * for the data folder and opens the store. For every entry it builds one download session that
 * refreshes the shop's stored items and/or adds its new items, runs it with a live console line,
 * and counts outcomes from the session's tasks and from the change-history rows newer than a mark
 * taken before the run. Ctrl-C stops the current session and marks the remaining entries failed,
 * and the exit status is success only when every entry succeeds.
 */
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <unordered_set>
#include <vector>

#include "cli/Commands.h"
#include "cli/DownloadConsole.h"
#include "core/RunLock.h"
#include "core/UserDialogs.h"
#include "core/dmData.h"
#include "download/DownloadSession.h"
#include "download/ThrItemLoad.h"
#include "download/WatchFile.h"
#include "store/ItemChanges.h"
#include "store/ItemHistory.h"

namespace vistrel::cli {
namespace {

namespace fs = std::filesystem;

// Created inside the data folder; when another watch holds it, the holder's process id is shown if
// it can be found.
constexpr const char* kLockFileName = "watch.lock";

struct TWatchOptions {
  std::string File;
  // Default of 2 workers; the option check limits the value to 1..5.
  int Threads = 2;
  bool Wait = false;
};

// What one entry's run did, for its summary line.
struct TEntryOutcome {
  TNewItemCounts New;
  int NewLoaded = 0;
  // Refreshed counts stored items queued again, and RefreshLoaded counts how many of those
  // finished; NewLoaded counts finished new items.
  int Refreshed = 0, RefreshLoaded = 0;
  int Changes = 0, Gone = 0, Failed = 0;
};

// For example, an entry with OnlyNew, keyword k, Refresh and tag t gives "find new items (keyword
// k), refresh stored items, tag t"; with Refresh alone the text starts with the refresh phrase and
// no leading comma.
std::string Describe(const TWatchEntry& e) {
  std::string text;
  if (e.OnlyNew) {
    text = "查找新宝贝";
    if (!e.Keyword.empty()) text += "（关键字 " + e.Keyword + "）";
  }
  if (e.Refresh) text += std::string(e.OnlyNew ? "，" : "") + "刷新库中的宝贝";
  if (!e.Tag.empty()) text += "，标签 " + e.Tag;
  return text;
}

// The new-items part and the refresh part are joined with a semicolon only when both apply; the
// download-error count always ends the line.
std::string Summary(const TWatchEntry& e, const TEntryOutcome& o) {
  std::string text;
  if (e.OnlyNew)
    text = "找到 " + std::to_string(o.New.Found) + " 个宝贝，已在库中 " +
           std::to_string(o.New.Stored) + " 个，新宝贝 " + std::to_string(o.New.New) +
           " 个，下载完成 " + std::to_string(o.NewLoaded) + " 个";
  if (e.Refresh)
    text += std::string(e.OnlyNew ? "；" : "") + "刷新 " + std::to_string(o.Refreshed) +
            " 个，下载完成 " + std::to_string(o.RefreshLoaded) + " 个，记录变化 " +
            std::to_string(o.Changes) + " 处，已下架 " + std::to_string(o.Gone) + " 个";
  return text + "；下载错误 " + std::to_string(o.Failed) + " 个";
}

// Counts the tasks by what became of them, and the changes recorded for them after `mark`.
bool CountOutcome(const TDownloadSession& session, const std::unordered_set<std::string>& refreshed,
                  long long mark, TEntryOutcome& o) {
  // Ids of this session's tasks, used below to keep only the changes made to these items.
  std::unordered_set<std::string> ids;
  const TItemClsList& tasks = session.Tasks();
  for (int i = 0; i < tasks.Count(); ++i) {
    const tItemCls* task = &tasks[i];
    ids.insert(task->Num_iid());
    const bool loaded = task->GetSt() == tItemCls::kLoaded;
    const bool isRefresh = refreshed.count(task->Num_iid()) > 0;
    (isRefresh ? o.RefreshLoaded : o.NewLoaded) += loaded;
    // A failed task whose remark is kItemGoneRemark counts as gone from the shop rather than as an
    // error. Every other unfinished task counts as failed, including tasks still waiting after
    // Ctrl-C.
    if (task->GetSt() == tItemCls::kFailed && task->Remark() == kItemGoneRemark)
      ++o.Gone;
    else if (!loaded)
      ++o.Failed;
  }
  TItemHistory history(*dmData);
  std::vector<TItemChange> rows;
  if (!history.Changes({"", {}, mark}, rows)) {
    std::cerr << "vistrel-cli: 读取变化记录失败：" << history.LastError() << std::endl;
    return false;
  }
  // Another program on the same store may record changes of other items meanwhile.
  for (const TItemChange& row : rows)
    o.Changes += ids.count(row.num_iid) && row.Field != kGoneField;
  return true;
}

// One entry: its stored items downloaded again and/or the new items of its shop, in one
// session. True when every task was downloaded or found gone from the shop.
bool RunEntry(const TWatchEntry& e, int threads, TCliContext& ctx, TEntryOutcome& o) {
  // The latest change id before anything runs; CountOutcome later counts only changes after it.
  long long mark = 0;
  TItemHistory history(*dmData);
  if (!history.LastChangeID(mark)) {
    std::cerr << "vistrel-cli: 读取变化记录失败：" << history.LastError() << std::endl;
    return false;
  }
  TDownloadSession session;
  // Live progress is drawn only when standard output is a terminal, and the console's third flag
  // is also off under --quiet.
  const bool live = isatty(STDOUT_FILENO) == 1;
  TConsoleDownload console(session, live, live && !ctx.Quiet);
  session.SetObserver(&console);
  bool ok = true;
  std::unordered_set<std::string> refreshed;
  if (e.Refresh) {
    // Refresh tasks get an empty tag; new-item tasks below get the entry's tag, or today's tag
    // when the entry has none.
    session.SetNewTaskOptions({"", true, true});
    const int added = AddStoredChoice({e.Nick, e.Tag, {}}, session);
    // A negative count is a store read error that AddStoredChoice has already reported.
    if (added < 0) return false;
    o.Refreshed = added;
    // Recorded before the new items are added, so that CountOutcome can tell refresh tasks from
    // new ones.
    for (int i = 0; i < session.Tasks().Count(); ++i)
      refreshed.insert(session.Tasks()[i].Num_iid());
    // A shop watched for new items has nothing stored before its first run.
    if (o.Refreshed == 0 && !e.OnlyNew) {
      std::cerr << "vistrel-cli: 库中没有店铺 " << e.Nick
                << (e.Tag.empty() ? "" : " 标签为 " + e.Tag) << " 的宝贝，没有可刷新的"
                << std::endl;
      ok = false;
    }
  }
  if (e.OnlyNew && !Interrupted()) {
    tItemUrlList found;
    session.SetNewTaskOptions({e.Tag.empty() ? TDownloadSession::TodayTag() : e.Tag, true, true});
    // The earlier `ok` is ANDed last so that a failure stays recorded. AddOnlyNewItems runs only
    // when the shop's pages were read.
    ok = CollectShopItems({e.Nick, e.Keyword}, found) && AddOnlyNewItems(found, session, o.New) &&
         ok;
  }
  // With no tasks there is no download and no summary, but the outcome is still counted.
  if (session.Tasks().Count() > 0) {
    // After Ctrl-C the tasks are not started, and the summary still shows them as waiting.
    if (!Interrupted()) RunDownloadSession(session, threads, console, ctx);
    DownloadSummary(session, false);
  }
  // Counting runs even after a failed step, so the summary line has numbers.
  ok = CountOutcome(session, refreshed, mark, o) && ok;
  // An interrupt makes the entry fail even if every task finished.
  return ok && o.Failed == 0 && !Interrupted();
}

// A usage hint in Chinese: one shop per line as shop=...; mode=new, refresh or new+refresh;
// tag=...; with an optional keyword= for the new-items search.
std::string HowToWrite() {
  return "每行写一个要照看的店铺，例如：\n"
         "  shop=店铺帐号; mode=new+refresh; tag=标签\n"
         "mode=new 只下载新宝贝，mode=refresh 重新下载库中的宝贝并记录变化，new+refresh 两者都做；"
         "可选 keyword=关键字（查找新宝贝时用）。详见 man vistrel-cli。";
}

// Reads the whole file; false (exit status set) when it is missing, unreadable or has a bad
// line, so that nothing of it runs.
bool ReadWatchFile(const fs::path& file, TWatchFile& watch, TCliContext& ctx) {
  // Missing and unreadable files give the failure status, and a file with bad lines gives the
  // usage status, so no entry runs unless the whole file is valid.
  switch (watch.Read(file)) {
    case TWatchFile::TRead::Missing:
      std::cerr << "vistrel-cli: 找不到监视文件 " << file.string() << "。请新建这个文件，"
                << HowToWrite() << std::endl;
      ctx.ExitCode = kExitFailed;
      return false;
    case TWatchFile::TRead::Unreadable:
      std::cerr << "vistrel-cli: 无法读取监视文件 " << file.string() << "：" << watch.Error
                << std::endl;
      ctx.ExitCode = kExitFailed;
      return false;
    case TWatchFile::TRead::Read:
      break;
  }
  if (watch.Problems.empty()) return true;
  for (const std::string& problem : watch.Problems) std::cerr << problem << std::endl;
  std::cerr << "vistrel-cli: 监视文件 " << file.string() << " 有 " << watch.Problems.size()
            << " 行有错，本次什么也没有运行。" << HowToWrite() << std::endl;
  ctx.ExitCode = kExitUsage;
  return false;
}

std::string HolderText(const fs::path& lockFile) {
  // A process id of zero or less means the holder is unknown, and nothing is added to the message.
  const pid_t pid = TRunLock::Holder(lockFile);
  return pid > 0 ? "（进程 " + std::to_string(pid) + "）" : "";
}

// One watch at a time per data folder; false (exit status set) when another one runs and we do
// not wait, or the lock file cannot be made.
bool TakeRunLock(TRunLock& lock, const TWatchOptions& o, TCliContext& ctx) {
  const fs::path folder = ctx.DataFolder();
  std::error_code ec;
  // Makes the data folder so that the lock file can be created on a first run; a failure here is
  // left for Acquire to report.
  fs::create_directories(folder, ec);
  const fs::path file = folder / kLockFileName;
  TRunLock::TResult result = lock.Acquire(file);
  // Without --wait, a held lock ends the run. With it, the user is told and Acquire is called
  // again with its second argument set to true.
  if (result == TRunLock::TResult::Taken && o.Wait) {
    std::cout << "另一个 vistrel-cli watch 正在运行" << HolderText(file) << "，等它结束..."
              << std::endl;
    result = lock.Acquire(file, true);
  }
  if (result == TRunLock::TResult::Acquired) return true;
  // Any other result means the lock file could not be made, and errno from that attempt is shown.
  if (result == TRunLock::TResult::Taken)
    std::cerr << "另一个 vistrel-cli watch 正在运行" << HolderText(file) << "，本次不运行。"
              << "（--wait 可等它结束后再运行）" << std::endl;
  else
    std::cerr << "vistrel-cli: 无法建立锁文件 " << file.string() << "：" << std::strerror(errno)
              << std::endl;
  ctx.ExitCode = kExitFailed;
  return false;
}

void RunWatch(const TWatchOptions& o, TCliContext& ctx) {
  const fs::path file =
      o.File.empty() ? ctx.HomeFolder() / TWatchFile::kFileName : fs::absolute(o.File);
  TWatchFile watch;
  if (!ReadWatchFile(file, watch, ctx)) return;
  // A valid file with no entries is not an error, and the exit status is left unchanged.
  if (watch.Entries.empty()) {
    std::cout << "监视文件 " << file.string() << " 中没有条目，没有要运行的。" << std::endl;
    return;
  }
  if (!ctx.Start()) {
    ctx.ExitCode = kExitFailed;
    return;
  }
  // Held until the process ends, after the store is closed: a waiting run must not meet our
  // closing checkpoint.
  static TRunLock lock;
  // The lock is taken before the store is opened, so two watches on one data folder never have the
  // store open at once.
  if (!TakeRunLock(lock, o, ctx) || !OpenDataOrFail(ctx)) return;
  // Installs the Ctrl-C handler for the loop; the guard restores the previous one when RunWatch
  // returns.
  TInterruptGuard interrupt;
  const size_t count = watch.Entries.size();
  size_t failed = 0;
  for (size_t i = 0; i < count; ++i) {
    const TWatchEntry& e = watch.Entries[i];
    const std::string head =
        "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] 店铺 " + e.Nick;
    // After Ctrl-C, the remaining entries are counted as failed without running.
    if (Interrupted()) {
      std::cout << head << "：已停止，不再运行" << std::endl;
      ++failed;
      continue;
    }
    // Shows the entry's line number in the file so the user can find it.
    std::cout << head << "（第 " << e.Line << " 行）开始：" << Describe(e) << std::endl;
    TEntryOutcome outcome;
    const bool ok = RunEntry(e, o.Threads, ctx, outcome);
    failed += !ok;
    std::cout << head << (ok ? " 完成：" : " 失败：") << Summary(e, outcome) << std::endl;
  }
  std::cout << "共 " << count << " 个条目：成功 " << count - failed << " 个，失败 " << failed
            << " 个" << std::endl;
  ctx.ExitCode = failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace

static TCommandRegistrar registrar("watch", [](CLI::App& app, TCliContext& ctx) {
  static TWatchOptions o;
  auto* cmd = app.add_subcommand(
      "watch",
      "Run every entry of the watch file once: the new items of a shop and/or its stored items "
      "downloaded again with their changes recorded; for a timer (see the manual page)");
  cmd->add_option("--file", o.File,
                  "The watch file (default: watch.conf in the home folder, beside vistrel.conf)");
  cmd->add_option("--threads", o.Threads, "Workers downloading at once")
      ->check(CLI::Range(1, 5))
      ->capture_default_str();
  cmd->add_flag("--wait", o.Wait,
                "When another watch runs on the same data folder, wait for it instead of "
                "leaving at once");
  cmd->callback([&ctx] { RunWatch(o, ctx); });
});

}  // namespace vistrel::cli
