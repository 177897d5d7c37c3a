/*
 * Registers publish, which fills a TPublishRequest from the options, starts a TPublishRun with a
 * console observer, serves the context's queue until the run ends or an interrupt stops it, and
 * then prints either a one-line count or one JSON document. TConsolePublish prints a tab-separated
 * line for each job that ends done or in error and, on a terminal, keeps a live status line that
 * it erases before each such line and redraws after it. With --json the per-job lines and the live
 * line are off, so only the final document reaches standard output.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <iostream>

#include "cli/Commands.h"
#include "cli/DownloadConsole.h"
#include "core/CommonFuncs.h"
#include "publish/PublishRun.h"

namespace vistrel::cli {
namespace {

// The console face of a publishing run: one line per ended item on standard output and, on a
// terminal, a live line with the counts and the item at hand.
class TConsolePublish : public IPublishObserver {
 public:
  TConsolePublish(const TPublishRun& run, bool checkOnly, bool live, bool json)
      : FRun(run), FCheckOnly(checkOnly), FLive(live && !json), FJson(json) {}

  void JobChanged(const TPublishJob& job, size_t) override {
    // A running job only changes the live line's text; FCurrent keeps that text between redraws.
    if (job.St == kPubRunning) {
      FCurrent = job.num_iid + " " + job.Remark;
      DrawLive();
      return;
    }
    if (FJson || (job.St != kPubDone && job.St != kPubError)) return;
    // The live line is erased first so the result line does not start after its text.
    ClearLive();
    std::cout << job.num_iid << '\t' << PubStText(job.St, FCheckOnly) << '\t'
              << (job.NewIid.empty() ? "-" : job.NewIid) << '\t' << job.Remark << '\t'
              << job.Title << '\n'
              << std::flush;
    DrawLive();
  }
  void Finished() override { ClearLive(); }

 private:
  void DrawLive() {
    if (!FLive) return;
    const TPublishProgress& p = FRun.Progress();
    winsize size{};
    // The terminal width less one column keeps the line from wrapping, which would put \r on the
    // wrong row; 79 is used when the width cannot be read, e.g. an 80-column terminal also gives
    // 79.
    const size_t columns =
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
    const std::string text = (FCheckOnly ? "已检查 " : "已完成 ") + std::to_string(p.Done) + "/" +
                             std::to_string(p.Total) + "，错误 " + std::to_string(p.Failed) +
                             "  " + FCurrent;
    // \r returns to the line start and ESC[K erases to its end before the new text is drawn.
    std::cout << "\r\033[K" << FitToColumns(text, columns) << std::flush;
    FShown = true;
  }
  void ClearLive() {
    // FShown keeps escape codes off the output when nothing was drawn, as when standard output is
    // not a terminal.
    if (!FShown) return;
    std::cout << "\r\033[K" << std::flush;
    FShown = false;
  }

  const TPublishRun& FRun;
  const bool FCheckOnly, FLive, FJson;
  bool FShown = false;
  std::string FCurrent;
};

void PrintJson(const TPublishRun& run, bool checkOnly) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("items");
  w.StartArray();
  for (const TPublishJob& job : run.Jobs()) {
    w.StartObject();
    w.Key("num_iid");
    w.String(job.num_iid.c_str());
    w.Key("title");
    w.String(job.Title.c_str());
    w.Key("status");
    w.String(PubStText(job.St, checkOnly));
    w.Key("new_iid");
    w.String(job.NewIid.c_str());
    w.Key("remark");
    w.String(job.Remark.c_str());
    w.Key("findings");
    w.StartArray();
    // Each finding contributes only its reason text.
    for (const TPublishFinding& f : job.Findings) w.String(f.Reason.c_str());
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("published");
  w.Int(run.Result().Published);
  w.Key("failed");
  w.Int(run.Result().Failed);
  w.Key("error");
  w.String(run.Result().Error.c_str());
  w.EndObject();
  std::cout << buffer.GetString() << std::endl;
}

// "now", "warehouse" or "at=yyyy-MM-dd HH:mm:ss"; false for anything else.
bool ParseMode(const std::string& text, TPublishRequest& request) {
  if (text == "now") {
    request.Mode = TPublishMode::Now;
  } else if (text == "warehouse") {
    request.Mode = TPublishMode::Warehouse;
  } else if (text.rfind("at=", 0) == 0) {
    request.Mode = TPublishMode::At;
    request.ListTime = text.substr(3);
  } else {
    return false;
  }
  return true;
}

}  // namespace

static TCommandRegistrar registrar("publish", [](CLI::App& app, TCliContext& ctx) {
  static TPublishRequest request;
  static std::string mode = "now";
  static bool json = false;
  auto* cmd = app.add_subcommand(
      "publish", "Publish stored items into an own shop (an item added once is never added again)");
  cmd->add_option("--shop", request.ShopNick, "The own shop's nick (shops list)")->required();
  auto* choice = cmd->add_option_group("choice", "Which items");
  choice->add_option("--ids", request.Ids, "These items (numeric ids)");
  choice->add_option("--tag", request.Tag, "The items of one tag");
  choice->require_option(1);
  cmd->add_option("--mode", mode,
                  "now (立刻上架), warehouse (放入仓库) or at=\"yyyy-MM-dd HH:mm:ss\" (定时上架, "
                  "Beijing time)");
  cmd->add_flag("--check", request.CheckOnly,
                "Only check the items against the platform's limits and list what fails");
  cmd->add_flag("--again", request.Again, "Publish items already published as new copies");
  cmd->add_flag("--json", json, "One JSON document at the end");
  cmd->add_option("--threads", request.Threads, "Items published at a time")
      ->check(CLI::Range(1, 5));
  cmd->callback([&ctx] {
    if (!ParseMode(mode, request)) {
      std::cerr << "vistrel-cli: 发布方式 " << mode
                << " 不对：应为 now、warehouse 或 at=\"yyyy-MM-dd HH:mm:ss\"" << std::endl;
      ctx.ExitCode = kExitUsage;
      return;
    }
    if (!OpenDataOrFail(ctx)) return;
    // From here failure is the default, so a refused start leaves a failing status.
    ctx.ExitCode = kExitFailed;
    TPublishRun run;
    TConsolePublish console(run, request.CheckOnly, isatty(STDOUT_FILENO) == 1, json);
    run.SetObserver(&console);
    if (!run.Start(request)) {
      std::cerr << "vistrel-cli: " << run.LastError() << std::endl;
      return;
    }
    {
      // The guard lives only while the queue is served and ends before the results are printed.
      TInterruptGuard guard;
      ctx.Queue().ServeUntil([&] {
        // A pending interrupt becomes a Stop request; serving ends once the run is no longer
        // running.
        if (Interrupted()) run.Stop();
        return !run.Running();
      });
    }
    const TPublishResult& r = run.Result();
    if (json) {
      PrintJson(run, request.CheckOnly);
    } else {
      std::cout << (request.CheckOnly ? "检查了 " : "发布了 ") << run.Progress().Done << "/"
                << run.Progress().Total << " 个宝贝："
                << PubStText(kPubDone, request.CheckOnly) << " " << r.Published << "，"
                << PubStText(kPubError, request.CheckOnly) << " " << r.Failed << std::endl;
    }
    if (r.Stopped) std::cerr << "vistrel-cli: 发布已停止，再次运行同一命令会接着发布" << std::endl;
    if (!r.Error.empty()) std::cerr << "vistrel-cli: " << r.Error << std::endl;
    ctx.ExitCode = r.Ok() ? kExitOk : kExitFailed;
  });
});

}  // namespace vistrel::cli
