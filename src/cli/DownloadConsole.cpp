/*
 * The console side of downloading. It keeps a Ctrl-C flag that session loops and page reading
 * check, and draws a live status line sized to the terminal, with wide characters counted as two
 * columns. Its helpers add items to a TDownloadSession, run the session while serving the
 * context's queue every 200 ms, and print a summary that also gives the exit status.
 */
#include "cli/DownloadConsole.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "core/TextCodec.h"
#include "core/UserDialogs.h"

namespace vistrel::cli {
namespace {

std::atomic<bool> gInterrupted{false};
// The flag is written from a signal handler, so it must be lock-free.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) { gInterrupted = true; }

// The bytes of the character at `at`: a broken sequence counts as its broken bytes.
size_t CharBytes(std::string_view text, size_t at) {
  size_t broken = 0;
  const size_t len = Utf8SequenceLength(text.substr(at), broken);
  // A broken sequence advances by its broken bytes, and never by fewer than 1, so the width loops
  // always move forward.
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

}  // namespace

// Cuts only at character boundaries; for example, "ab中" cut to 3 columns gives "ab", because 中
// needs two.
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

TInterruptGuard::TInterruptGuard() {
  // Clears any earlier interrupt so that each guarded run starts fresh.
  gInterrupted = false;
  // A caller that ignores Ctrl-C (a background job of a script) keeps it ignored.
  if (sigaction(SIGINT, nullptr, &FPrevious) != 0 || FPrevious.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action after the first Ctrl-C, so a second Ctrl-C ends the
  // process.
  action.sa_flags = SA_RESETHAND;
  FInstalled = sigaction(SIGINT, &action, nullptr) == 0;
}

TInterruptGuard::~TInterruptGuard() {
  // Restores the earlier handler only if this guard installed its own.
  if (FInstalled) sigaction(SIGINT, &FPrevious, nullptr);
}

const std::atomic<bool>& InterruptFlag() { return gInterrupted; }

void TConsoleDownload::DrawLive() {
  if (!FLive) return;
  winsize size{};
  size_t columns =
      ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
  // "\r\033[K" returns to the start of the line and clears it, so the new text overwrites the old.
  std::cout << "\r\033[K" << LiveText(columns) << std::flush;
  FLiveShown = true;
}

std::string TConsoleDownload::LiveText(size_t columns) const {
  const TDownloadCounts& counts = FSession.Counts();
  std::string text = "完成 " + std::to_string(counts.Loaded) + " / 失败 " +
                     std::to_string(counts.Failed) + " / 等待 " + std::to_string(counts.Waiting);
  const auto workers = FSession.Workers();
  const size_t used = DisplayWidth(text);
  // The columns left after the counters are split evenly among the workers; for example, 79
  // columns, 30 used and 3 workers give 16 each. With no room left, each worker's part is cut to
  // nothing.
  const size_t share = workers.empty() || columns <= used ? 0 : (columns - used) / workers.size();
  for (const auto& worker : workers)
    text += FitToColumns(" | " + worker.ThrTag + " " + worker.Text, share);
  return FitToColumns(text, columns);
}

bool CollectShopItems(const TShopPages& pages, tItemUrlList& found) {
  std::string error;
  // Passing the interrupt flag lets the reading of the shop's pages stop on Ctrl-C.
  if (!TDownloadSession::ItemsOfShop(pages, found, &InterruptFlag(), &error)) {
    ShowMeg(1, error);
    return false;
  }
  return true;
}

bool AddOnlyNewItems(const tItemUrlList& found, TDownloadSession& session, TNewItemCounts& counts) {
  std::string error;
  if (!session.AddNewItems(found, counts, &error)) {
    std::cerr << "vistrel-cli: 读取宝贝库失败：" << error << std::endl;
    return false;
  }
  std::cout << NewItemCountsText(counts) << std::endl;
  return true;
}

int AddStoredChoice(const TStoredChoice& choice, TDownloadSession& session) {
  std::string error;
  const int added = session.AddStoredItems(choice, &error);
  if (added < 0) std::cerr << "vistrel-cli: 读取宝贝库失败：" << error << std::endl;
  return added;
}

void RunDownloadSession(TDownloadSession& session, int threads, TConsoleDownload& console,
                        TCliContext& ctx) {
  std::cout << "下载 " << session.Tasks().Count() << " 个宝贝，" << threads << " 个线程"
            << std::endl;
  // A session that fails to start reports its error and returns before the live loop.
  if (!session.Start(threads)) {
    ShowMeg(1, session.LastError());
    return;
  }
  bool stopping = false;
  ctx.Queue().ServeUntil(
      [&] {
        // `stopping` makes sure Stop and its message happen only once.
        if (gInterrupted && !stopping) {
          stopping = true;
          session.Stop();
          console.Print("正在停止，等待线程结束...");
        }
        console.DrawLive();
        // Runs about every 200 ms; returning true ends ServeUntil once the session has stopped
        // running.
        return !session.Running();
      },
      std::chrono::milliseconds(200));
  // Clears the live line so that the summary starts on a clean line.
  console.ClearLive();
}

int DownloadSummary(const TDownloadSession& session, bool pagesFailed) {
  const TDownloadCounts& c = session.Counts();
  std::cout << "共 " << c.Tasks << " 个任务：下载完成 " << c.Loaded << "，下载错误 " << c.Failed
            << "，等待执行 " << c.Waiting << std::endl;
  // After Ctrl-C, the interrupt is given as the reason for waiting tasks; otherwise waiting tasks
  // are put down to a missing usable API key.
  if (gInterrupted) {
    std::cerr << "vistrel-cli: stopped; unfinished tasks were left waiting" << std::endl;
  } else if (c.Waiting > 0) {
    std::cerr << "vistrel-cli: tasks were left waiting: no usable API key (see keys list)"
              << std::endl;
  }
  // Success needs every task finished and the pages read; for example, 10 tasks with 9 finished
  // give the failure status.
  return c.Loaded == c.Tasks && !pagesFailed ? kExitOk : kExitFailed;
}

}  // namespace vistrel::cli
