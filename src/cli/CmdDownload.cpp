#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

#include "cli/Commands.h"
#include "core/CommonFuncs.h"
#include "core/TextCodec.h"
#include "core/UserDialogs.h"
#include "download/DownloadSession.h"
#include "web/ItemWeb.h"

namespace vistrel::cli {
namespace {

struct TDownloadOptions {
  std::vector<std::string> Inputs;
  std::string TasksFile;
  std::string Nick;
  std::string Keyword;
  int From = 1;
  int To = 9999;
  int Threads = 2;
  std::string Tag;
  bool NoItemPictures = false;
  bool NoDescPictures = false;
  bool NoPipeline = false;
};

std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) { gInterrupted = true; }

// While it lives, the first Ctrl-C asks the download to stop; a second one ends the program
// as usual.
class TInterruptGuard {
 public:
  TInterruptGuard() {
    gInterrupted = false;
    // A caller that ignores Ctrl-C (a background job of a script) keeps it ignored.
    if (sigaction(SIGINT, nullptr, &FPrevious) != 0 || FPrevious.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    FInstalled = sigaction(SIGINT, &action, nullptr) == 0;
  }
  ~TInterruptGuard() {
    if (FInstalled) sigaction(SIGINT, &FPrevious, nullptr);
  }

 private:
  struct sigaction FPrevious {};
  bool FInstalled = false;
};

// The bytes of the character at `at`: a broken sequence counts as its broken bytes.
size_t CharBytes(std::string_view text, size_t at) {
  size_t broken = 0;
  const size_t len = Utf8SequenceLength(text.substr(at), broken);
  return len > 0 ? len : std::max<size_t>(broken, 1);
}

// Columns a character of `bytes` bytes takes on a terminal: East Asian characters take two.
size_t CharColumns(size_t bytes) { return bytes >= 3 ? 2 : 1; }

// Columns a text takes on a terminal.
size_t DisplayWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t len = CharBytes(text, i);
    width += CharColumns(len);
    i += len;
  }
  return width;
}

// The longest start of `text` (whole characters) that fits in `columns`.
std::string FitToColumns(const std::string& text, size_t columns) {
  size_t end = 0, width = 0;
  while (end < text.size()) {
    const size_t len = CharBytes(text, end);
    if (width + CharColumns(len) > columns) break;
    width += CharColumns(len);
    end += len;
  }
  return text.substr(0, end);
}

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

  void DrawLive() {
    if (!FLive) return;
    winsize size{};
    size_t columns =
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
    std::cout << "\r\033[K" << LiveText(columns) << std::flush;
    FLiveShown = true;
  }

  void ClearLive() {
    if (!FLiveShown) return;
    std::cout << "\r\033[K" << std::flush;
    FLiveShown = false;
  }

 private:
  // Counts, then each worker's current text, every worker getting an equal share of the line.
  std::string LiveText(size_t columns) const {
    const TDownloadCounts& counts = FSession.Counts();
    std::string text = "完成 " + std::to_string(counts.Loaded) + " / 失败 " +
                       std::to_string(counts.Failed) + " / 等待 " + std::to_string(counts.Waiting);
    const auto workers = FSession.Workers();
    const size_t used = DisplayWidth(text);
    const size_t share = workers.empty() || columns <= used ? 0 : (columns - used) / workers.size();
    for (const auto& worker : workers)
      text += FitToColumns(" | " + worker.ThrTag + " " + worker.Text, share);
    return FitToColumns(text, columns);
  }

  const TDownloadSession& FSession;
  const bool FLive, FClearForLog;
  bool FLiveShown = false;
};

// Tasks from identifiers and addresses; false (exit status set) on a usage error. A page that
// cannot be read is reported and sets `pagesFailed`.
bool AddInputs(const TDownloadOptions& o, TDownloadSession& session, bool& pagesFailed,
               TCliContext& ctx) {
  for (const std::string& raw : o.Inputs) {
    std::string input = TrimStr(raw);
    if (TItemWeb::IsItemId(input)) {
      session.AddItem(input, "未知");
      continue;
    }
    if (!TItemWeb::IsWebAddress(input)) {
      std::cerr << "vistrel-cli: not an item identifier or an http:// address: " << input
                << std::endl;
      ctx.ExitCode = kExitUsage;
      return false;
    }
    tItemUrlList items;
    std::string error;
    const int found = TDownloadSession::ItemsOfPage(input, items, &error);
    if (found < 0) {
      std::cerr << "vistrel-cli: cannot read " << input << ": " << error << std::endl;
      pagesFailed = true;
    } else if (found == 0) {
      ShowMeg(1, "未搜索到宝贝连接！");
    } else {
      session.AddItems(items);
    }
  }
  return true;
}

// Tasks of a task-list file with their saved values; the failed ones wait again, since the
// command line has no other way to download them again. False when the file cannot be read.
bool AddTaskList(const TDownloadOptions& o, TDownloadSession& session) {
  std::vector<TSavedTask> saved;
  std::string error;
  if (!ReadTaskList(o.TasksFile, saved, &error)) {
    std::cerr << "vistrel-cli: " << o.TasksFile << "：" << error << std::endl;
    return false;
  }
  session.AddSavedTasks(saved);
  session.ReDownload(session.TasksOf(tItemCls::kFailed));
  return true;
}

// Tasks from a shop's search pages; Ctrl-C ends the page loop. False when the shop cannot be
// looked up.
bool AddShop(const TDownloadOptions& o, TDownloadSession& session) {
  tItemUrlList items;
  std::string error;
  if (!TDownloadSession::ItemsOfShop({o.Nick, o.Keyword, o.From, o.To}, items, &gInterrupted,
                                     &error)) {
    ShowMeg(1, error);
    return false;
  }
  session.AddItems(items);
  return true;
}

// Starts the workers and serves them until the last has ended; Ctrl-C stops them between
// steps.
void Run(const TDownloadOptions& o, TDownloadSession& session, TConsoleDownload& console,
         TCliContext& ctx) {
  std::cout << "下载 " << session.Tasks().Count() << " 个宝贝，" << o.Threads << " 个线程"
            << std::endl;
  session.Start(o.Threads);
  bool stopping = false;
  ctx.Queue().ServeUntil(
      [&] {
        if (gInterrupted && !stopping) {
          stopping = true;
          session.Stop();
          console.Print("正在停止，等待线程结束...");
        }
        console.DrawLive();
        return !session.Running();
      },
      std::chrono::milliseconds(200));
  console.ClearLive();
}

// Prints the summary; answers the exit status.
int Summary(const TDownloadSession& session, bool pagesFailed) {
  const TDownloadCounts& c = session.Counts();
  std::cout << "共 " << c.Tasks << " 个任务：下载完成 " << c.Loaded << "，下载错误 " << c.Failed
            << "，等待执行 " << c.Waiting << std::endl;
  if (gInterrupted) {
    std::cerr << "vistrel-cli: stopped; unfinished tasks were left waiting" << std::endl;
  } else if (c.Waiting > 0) {
    std::cerr << "vistrel-cli: tasks were left waiting: no usable API key (see keys list)"
              << std::endl;
  }
  return c.Loaded == c.Tasks && !pagesFailed ? kExitOk : kExitFailed;
}

void RunDownload(const TDownloadOptions& o, bool byShop, TCliContext& ctx) {
  if (byShop && o.To < o.From) {
    ShowMeg(1, "请设置正确的页码范围！");
    ctx.ExitCode = kExitUsage;
    return;
  }
  if (byShop && TrimStr(o.Nick).empty()) {
    ShowMeg(1, "请输入店铺帐号！");
    ctx.ExitCode = kExitUsage;
    return;
  }
  if (!OpenDataOrFail(ctx)) return;
  TInterruptGuard interrupt;
  TDownloadSession session;
  const bool live = isatty(STDOUT_FILENO) == 1;
  TConsoleDownload console(session, live, live && !ctx.Quiet);
  session.SetObserver(&console);
  session.SetPipeline(!o.NoPipeline);
  session.SetNewTaskOptions(
      {o.Tag.empty() ? TDownloadSession::TodayTag() : o.Tag, !o.NoItemPictures, !o.NoDescPictures});
  if (!o.TasksFile.empty() && !AddTaskList(o, session)) {
    ctx.ExitCode = kExitFailed;
    return;
  }
  bool pagesFailed = false;
  if (!AddInputs(o, session, pagesFailed, ctx)) return;
  if (byShop && !AddShop(o, session)) {
    ctx.ExitCode = kExitFailed;
    return;
  }
  if (session.Tasks().Count() == 0) {
    ShowMeg(1, "请先添加任务！");
    ctx.ExitCode = kExitFailed;
    return;
  }
  if (!gInterrupted) Run(o, session, console, ctx);
  ctx.ExitCode = Summary(session, pagesFailed);
}

}  // namespace

static TCommandRegistrar registrar("download", [](CLI::App& app, TCliContext& ctx) {
  static TDownloadOptions o;
  auto* download = app.add_subcommand(
      "download", "Download items with their pictures into Data.db and the picture folders");
  download->add_option("ITEMS", o.Inputs,
                       "Item identifiers, item page addresses, or pages whose item links are "
                       "downloaded");
  auto* tasks = download->add_option(
      "--tasks", o.TasksFile,
      "Also download the tasks of a task list saved by the download window (JSON)");
  auto* shop =
      download->add_option("--shop", o.Nick, "Also download the items of this seller's shop");
  download->add_option("--keyword", o.Keyword, "Search words for the shop's pages")->needs(shop);
  download->add_option("--from", o.From, "First shop page")
      ->needs(shop)
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  download->add_option("--to", o.To, "Last shop page")
      ->needs(shop)
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  download->add_option("--threads", o.Threads, "Workers downloading at once")
      ->check(CLI::Range(1, 5))
      ->capture_default_str();
  download->add_option("--tag", o.Tag, "Tag stored with the items (default: today, yyyymmdd)");
  download->add_flag("--no-item-pictures", o.NoItemPictures,
                     "Do not download the main and property pictures");
  download->add_flag("--no-desc-pictures", o.NoDescPictures,
                     "Do not download the pictures of the descriptions");
  download->add_flag("--no-pipeline", o.NoPipeline,
                     "Each worker takes one item after another instead of sending the next "
                     "item's call and pictures while the current item's pictures come in");
  download->callback([&ctx, shop, tasks] {
    if (!ctx.Start()) {
      ctx.ExitCode = kExitFailed;
    } else if (o.Inputs.empty() && !shop->count() && !tasks->count()) {
      std::cerr << "vistrel-cli: download needs items, --tasks FILE or --shop NICK" << std::endl;
      ctx.ExitCode = kExitUsage;
    } else {
      RunDownload(o, shop->count() > 0, ctx);
    }
  });
});

}  // namespace vistrel::cli
