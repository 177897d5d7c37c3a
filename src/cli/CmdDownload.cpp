#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

#include "api/ShopQuery.h"
#include "cli/Commands.h"
#include "core/CommonFuncs.h"
#include "core/DateTime.h"
#include "core/MyComm.h"
#include "core/UserDialogs.h"
#include "download/ItemCls.h"
#include "download/ItemClsList.h"
#include "download/TextListView.h"
#include "download/ThrItemLoad.h"
#include "download/ThrItemLoadList.h"
#include "web/ItemWeb.h"
#include "web/ShopSearch.h"

namespace vistrel::cli {
namespace {

struct TDownloadOptions {
  std::vector<std::string> Inputs;
  std::string Nick;
  std::string Keyword;
  int From = 1;
  int To = 9999;
  int Threads = 2;
  std::string Tag;
  bool NoItemPictures = false;
  bool NoDescPictures = false;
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

std::string Today() {
  int y, mo, d, h, mi, s;
  TDateTime::Now().Decode(y, mo, d, h, mi, s);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, mo, d);
  return text;
}

bool IsItemId(const std::string& text) {
  return !text.empty() && text.size() <= 20 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsWebAddress(const std::string& text) {
  auto starts = [&](const char* prefix) {
    std::string p(prefix);
    if (text.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != p[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

// Columns a text takes on a terminal: East Asian characters take two.
size_t DisplayWidth(const std::string& text, size_t bytes) {
  size_t width = 0;
  for (size_t i = 0; i < bytes && i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    width += len >= 3 ? 2 : 1;
    i += len;
  }
  return width;
}

// The longest start of `text` (whole characters) that fits in `columns`.
std::string FitToColumns(const std::string& text, size_t columns) {
  size_t end = 0, width = 0;
  while (end < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[end]);
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    size_t w = DisplayWidth(text.substr(end, len), len);
    if (width + w > columns) break;
    width += w;
    end += len;
  }
  return text.substr(0, end);
}

// One run of the command: the task list and worker list shown on the console, the workers,
// and this thread serving them.
class TDownloadRun {
 public:
  TDownloadRun(const TDownloadOptions& options, TCliContext& ctx)
      : FOptions(options), FCtx(ctx), FLive(isatty(STDOUT_FILENO) == 1) {
    FTaskView.SetOnChange([this](const TTextListView::TRowText& row) { TaskChanged(row); });
  }

  // Adds a waiting task unless one for that item exists.
  void AddItem(const std::string& numIid, const std::string& title) {
    if (FTasks.GetItemOfNum_iid(numIid)) return;
    FTaskRows.push_back(FTaskView.AddRow(tItemCls::kCellCount));
    tItemCls& task = FTasks.Add(std::make_unique<tItemCls>(FTaskRows.back().get()));
    task.SetNum_iid(numIid);
    task.SetTitle(title);
    task.SetIsLoadImgA(!FOptions.NoItemPictures);
    task.SetIsLoadImgB(!FOptions.NoDescPictures);
    task.SetItemTag(TrimStr(FOptions.Tag.empty() ? Today() : FOptions.Tag));
    task.SetGetSt(tItemCls::kWaiting);
  }

  // Tasks from identifiers and addresses; false (exit status set) on a usage error.
  bool AddInputs() {
    for (const std::string& raw : FOptions.Inputs) {
      std::string input = TrimStr(raw);
      if (IsItemId(input)) {
        AddItem(input, "未知");
      } else if (!IsWebAddress(input)) {
        std::cerr << "vistrel-cli: not an item identifier or an http:// address: " << input
                  << std::endl;
        FCtx.ExitCode = kExitUsage;
        return false;
      } else if (std::string id = TItemWeb::GetItemIdOfUrl(input); !id.empty()) {
        AddItem(id, "未知");
      } else {
        AddPage(input);
      }
    }
    return true;
  }

  // Tasks from a shop's search pages; false when the shop cannot be looked up.
  bool AddShop() {
    std::unique_ptr<tShop> shop = QueryShop(TrimStr(FOptions.Nick), MyComm->MaxReGetAppKeyCount());
    if (!shop || shop->sid <= 0) {
      ShowMeg(1, "读取店铺信息失败！");
      return false;
    }
    TItemWeb web;
    tItemUrlList items;
    GetShopPages(web, shop->sid, EncodeShopKeyword(FOptions.Keyword), FOptions.From, FOptions.To,
                 items, [](int page, int added, const tItemUrlList& all) {
                   MyComm->Wlog("店铺第" + std::to_string(page) + "页：" +
                                (added < 0 ? std::string("读取失败")
                                           : "新增" + std::to_string(added) + "个宝贝，共" +
                                                 std::to_string(all.Count()) + "个"));
                   return !gInterrupted;
                 });
    for (const auto& item : items.Items()) AddItem(item.ItemID, item.Text);
    return true;
  }

  int TaskCount() const { return FTasks.Count(); }
  bool PagesFailed() const { return FPagesFailed; }

  // Runs the workers until every one has ended; Ctrl-C stops them between steps.
  void Run() {
    MyComm->bStopGet = false;
    std::cout << "下载 " << FTasks.Count() << " 个宝贝，" << FOptions.Threads << " 个线程"
              << std::endl;
    // Log lines start on a line of their own, not behind the live line.
    TLiveLog liveLog(*this, FLive && !FCtx.Quiet);
    StartItemLoadWorkers(FTasks, FRunning, FOptions.Threads,
                         [this] { return FWorkerView.AddRow(1); });
    bool stopping = false;
    FCtx.Queue().ServeUntil(
        [&] {
          if (gInterrupted && !stopping) {
            stopping = true;
            FRunning.StopAll();
            Print("正在停止，等待线程结束...");
          }
          DrawLive();
          return FRunning.Count() == 0;
        },
        std::chrono::milliseconds(200));
    FRunning.FreeEnded();
    ClearLive();
  }

  // Prints the summary; answers the exit status.
  int Summary() {
    const int loaded = FTasks.CountOf(tItemCls::kLoaded);
    const int failed = FTasks.CountOf(tItemCls::kFailed);
    const int waiting = FTasks.CountOf(tItemCls::kWaiting);
    std::cout << "共 " << FTasks.Count() << " 个任务：下载完成 " << loaded << "，下载错误 "
              << failed << "，等待执行 " << waiting << std::endl;
    if (gInterrupted) {
      std::cerr << "vistrel-cli: stopped; unfinished tasks were left waiting" << std::endl;
    } else if (waiting > 0) {
      std::cerr << "vistrel-cli: tasks were left waiting: no usable API key (see keys list)"
                << std::endl;
    }
    return loaded == FTasks.Count() && !FPagesFailed ? kExitOk : kExitFailed;
  }

 private:
  // While installed, the log clears the live line before each of its lines.
  class TLiveLog : public ILogSink {
   public:
    TLiveLog(TDownloadRun& run, bool install) : FRun(run), FInstalled(install) {
      if (FInstalled) MyComm->SetLogSink(this);
    }
    ~TLiveLog() override {
      if (FInstalled) MyComm->SetLogSink(&Console());
    }
    void WriteLog(const std::string& line) override {
      FRun.ClearLive();
      Console().WriteLog(line);
    }

   private:
    // Outlives the run, so it stays the log's sink afterwards.
    static TConsoleLog& Console() {
      static TConsoleLog console;
      return console;
    }
    TDownloadRun& FRun;
    bool FInstalled;
  };

  void AddPage(const std::string& url) {
    TItemWeb web;
    tItemUrlList items;
    int found = web.GetItemsOfPage(url, items);
    if (found < 0) {
      std::cerr << "vistrel-cli: cannot read " << url << ": " << web.LastError() << std::endl;
      FPagesFailed = true;
      return;
    }
    if (found == 0) {
      ShowMeg(1, "未搜索到宝贝连接！");
      return;
    }
    for (const auto& item : items.Items()) AddItem(item.ItemID, item.Text);
  }

  // A task that has ended gets one line: identifier, status, remark, title.
  void TaskChanged(const TTextListView::TRowText& row) {
    // The remark is the last cell a worker sets when a task ends.
    if (row.StateIndex != tItemCls::kLoaded && row.StateIndex != tItemCls::kFailed) return;
    const std::string& remark = row.SubItems[tItemCls::kRemarkCell];
    if (remark.empty() || row.SubItems[tItemCls::kGetStCell] != tItemCls::GetStText(row.StateIndex))
      return;
    Print(row.Caption + '\t' + row.SubItems[tItemCls::kGetStCell] + '\t' + remark + '\t' +
          row.SubItems[tItemCls::kTitleCell]);
  }

  void Print(const std::string& line) {
    ClearLive();
    std::cout << line << '\n' << std::flush;
  }

  // Counts, then each worker's current text, every worker getting an equal share of the line.
  std::string LiveText(size_t columns) const {
    std::string text = "完成 " + std::to_string(FTasks.CountOf(tItemCls::kLoaded)) + " / 失败 " +
                       std::to_string(FTasks.CountOf(tItemCls::kFailed)) + " / 等待 " +
                       std::to_string(FTasks.CountOf(tItemCls::kWaiting));
    const auto rows = FWorkerView.Rows();
    const size_t used = DisplayWidth(text, text.size());
    const size_t share = rows.empty() || columns <= used ? 0 : (columns - used) / rows.size();
    for (const auto& row : rows) {
      std::string part =
          " | " + row.Caption + " " + (row.SubItems.empty() ? std::string() : row.SubItems[0]);
      text += FitToColumns(part, share);
    }
    return FitToColumns(text, columns);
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

  const TDownloadOptions& FOptions;
  TCliContext& FCtx;
  const bool FLive;
  bool FLiveShown = false;
  bool FPagesFailed = false;
  TTextListView FTaskView, FWorkerView;
  std::vector<std::unique_ptr<IListRow>> FTaskRows;
  TItemClsList FTasks;
  TThrItemLoadList FRunning;
};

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
  TDownloadRun run(o, ctx);
  if (!run.AddInputs()) return;
  if (byShop && !run.AddShop()) {
    ctx.ExitCode = kExitFailed;
    return;
  }
  if (run.TaskCount() == 0) {
    ShowMeg(1, "请先添加任务！");
    ctx.ExitCode = kExitFailed;
    return;
  }
  if (!gInterrupted) run.Run();
  ctx.ExitCode = run.Summary();
}

}  // namespace

static TCommandRegistrar registrar("download", [](CLI::App& app, TCliContext& ctx) {
  static TDownloadOptions o;
  auto* download = app.add_subcommand(
      "download", "Download items with their pictures into Data.db and the picture folders");
  download->add_option("ITEMS", o.Inputs,
                       "Item identifiers, item page addresses, or pages whose item links are "
                       "downloaded");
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
  download->callback([&ctx, shop] {
    if (!ctx.Start()) {
      ctx.ExitCode = kExitFailed;
    } else if (o.Inputs.empty() && !shop->count()) {
      std::cerr << "vistrel-cli: download needs items or --shop NICK" << std::endl;
      ctx.ExitCode = kExitUsage;
    } else {
      RunDownload(o, shop->count() > 0, ctx);
    }
  });
});

}  // namespace vistrel::cli
