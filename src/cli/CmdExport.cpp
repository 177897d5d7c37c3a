#include <strings.h>

#include <csignal>
#include <iostream>

#include "cli/Commands.h"
#include "cli/ExportRun.h"
#include "core/CommonFuncs.h"
#include "core/MyComm.h"
#include "core/UserDialogs.h"
#include "export/ExpentThrCls.h"
#include "export/ExportLayout.h"
#include "export/PackageAddress.h"

namespace vistrel::cli {
namespace {

// Items of one portion of a long choice; the list never holds many more.
constexpr int kPortion = 200;

// Prints a line each time a job is written: every job of a short run, about every 2% of a long
// one.
class TExportProgress : public IExpentRow {
 public:
  TExportProgress(int total, bool quiet) : FTotal(total), FQuiet(quiet) {
    FStep = total <= 100 ? 1 : total / 50;
  }
  void ShowExpent(const TItemExpent& expent) override {
    if (expent.ExpSt() != kExpStDone) return;
    ++FDone;
    if (FQuiet || (FDone % FStep != 0 && FDone != FTotal)) return;
    std::cerr << "已导出 " << FDone << "/" << FTotal << "  " << expent.Num_iid() << "  "
              << expent.Title() << std::endl;
  }
  int Done() const { return FDone; }

 private:
  int FTotal, FStep = 1, FDone = 0;
  bool FQuiet;
};

std::atomic<bool>* gStopFlag = nullptr;

// Ctrl-C asks the run to stop after the job at hand; the lines written so far are kept.
void StopOnSignal(int) {
  if (gStopFlag) *gStopFlag = true;
}

const char* FormatName(int expType) {
  switch (expType) {
    case kExpTb5: return "淘宝助理5.X格式";
    case kExpTb4: return "淘宝助理4.X格式";
    default: return "拍拍助理格式";
  }
}

void PrintSummary(const TExportSummary& s, const TExpentThrCls& worker, int expType, int total) {
  const char* ends[] = {"running", "finished", "stopped", "failed"};
  std::cout << "Export " << ends[static_cast<int>(worker.End())] << ": " << s.Items << " of "
            << total << " items, " << FormatName(expType) << "\n";
  if (worker.FileWritten())
    std::cout << "  file:                 " << s.File << "\n";
  else
    std::cout << "  file:                 not written (see the log above)\n";
  std::cout << "  pictures copied:      " << s.ItemPictures << " into " << s.ImageItemPath << "\n"
            << "  description pictures: " << s.DescPictures << " copied into " << s.ImageDescPath
            << " (" << s.DescCompressed << " re-encoded), " << s.DescUrls
            << " addresses rewritten\n";
  if (!s.Zip.empty()) std::cout << "  zip:                  " << s.Zip << "\n";
  if (worker.End() == TExpentThrCls::TEnd::Failed)
    std::cout << "  stopped by:           " << worker.Error() << "\n";
  std::cout << std::flush;
}

}  // namespace

TExportSummary RunExport(TCliContext& ctx, TExportChoice choice, const std::string& file,
                         int expType, const TPackageOptions& package) {
  TExportSummary summary;
  ctx.ExitCode = kExitFailed;
  const int total = choice.Count();
  if (total < 0) {
    std::cerr << "vistrel-cli: cannot read the items: " << choice.LastError() << std::endl;
    return summary;
  }
  TExportProgress progress(total, ctx.Quiet);
  auto list = std::make_shared<TItemExpentList>();
  list->SetRowMaker([&](const TItemData&) { return &progress; });
  bool choiceUsedUp = false;
  bool readFailed = false;
  auto feed = [&] {
    list->RemoveDone();  // finished records are not needed again by this command
    if (choiceUsedUp) return;
    const int used = choice.FeedNext(*list, kPortion);
    if (used < 0) {
      std::cerr << "vistrel-cli: cannot read the items: " << choice.LastError() << std::endl;
      readFailed = true;
    }
    choiceUsedUp = used <= 0;
  };
  // The worker asks when it finds nothing waiting; the main thread also tops the list up
  // while it waits, so the worker rarely has to.
  list->SetRefill(feed);
  if (choice.FeedNext(*list, kPortion) < 0) {
    std::cerr << "vistrel-cli: cannot read the items: " << choice.LastError() << std::endl;
    return summary;
  }
  auto reportMissing = [&] {
    for (const std::string& id : choice.Missing())
      std::cerr << "vistrel-cli: item " << id << " is not in the store" << std::endl;
  };
  auto tools = TItemExpentTools::Prepare(list, file, expType, package);
  if (!tools) {
    reportMissing();
    return summary;
  }
  summary.File = std::filesystem::absolute(TrimStr(file)).string();
  summary.ImageItemPath = tools->ItemExpentOption().ImageItemPath();
  summary.ImageDescPath = tools->ItemExpentOption().ImageDescPath();

  MyComm->bStopExp = false;
  gStopFlag = &MyComm->bStopExp;
  auto previous = std::signal(SIGINT, StopOnSignal);
  TExpentThrCls worker(std::move(tools));
  ctx.Queue().ServeUntil([&] {
    if (worker.Finished() || choiceUsedUp || list->WaitingCount() >= kPortion / 2)
      return worker.Finished();
    feed();
    return false;
  });
  std::signal(SIGINT, previous);
  gStopFlag = nullptr;

  const auto& counts = worker.ItemExpentTools().Counts();
  summary.Items = counts.Lines;
  summary.ItemPictures = counts.ItemPictures;
  summary.DescPictures = counts.DescPictures;
  summary.DescCompressed = counts.DescCompressed;
  summary.DescUrls = counts.DescUrls;
  reportMissing();
  if (worker.ItemExpentTools().ZipWritten())
    summary.Zip = TItemExpentOption::PackageZipPath(summary.File);
  summary.Ok = worker.End() == TExpentThrCls::TEnd::Done && worker.FileWritten() &&
               choice.Missing().empty() && !readFailed && (!package.Zip || !summary.Zip.empty());
  PrintSummary(summary, worker, expType, total);
  ctx.ExitCode = summary.Ok ? kExitOk : kExitFailed;
  return summary;
}

static TCommandRegistrar registrar("export", [](CLI::App& app, TCliContext& ctx) {
  static std::string format, out, tag, target;
  static std::vector<std::string> ids;
  static bool all = false;
  static TPackageOptions package;
  auto* cmd = app.add_subcommand("export", "Export stored items as an upload package");
  cmd->add_option("--format", format, "tb5 (Taobao Assistant 5.x), tb4 (4.x) or paipai")
      ->required()
      ->check(CLI::IsMember({"tb5", "tb4", "paipai"}));
  cmd->add_option("--out", out, "The export file, FILE.csv; its pictures go beside it")
      ->required();
  cmd->add_option("--target-folder", target,
                  "Where the assistant will open the package: a Windows folder such as "
                  "'D:\\上传\\', or 'wine' for Z:\\ and this path (default: this path)");
  cmd->add_flag("--zip", package.Zip, "Also write the package as one FILE.zip");
  auto* choice = cmd->add_option_group("choice", "Which items");
  choice->add_option("--tag", tag, "The items of one tag");
  choice->add_option("--ids", ids, "These items (numeric ids)");
  choice->add_flag("--all", all, "Every stored item");
  choice->require_option(1);
  cmd->callback([&ctx] {
    const std::string name = TrimStr(out);
    if (!name.empty() &&
        (name.size() <= 4 || strcasecmp(name.c_str() + name.size() - 4, ".csv") != 0)) {
      std::cerr << "vistrel-cli: the export file must end in .csv: " << name << std::endl;
      ctx.ExitCode = kExitUsage;
      return;
    }
    std::string why;
    if (!target.empty() && !TPackageAddress::ParseTarget(target, package, &why)) {
      std::cerr << "vistrel-cli: " << why << std::endl;
      ctx.ExitCode = kExitUsage;
      return;
    }
    if (!OpenDataOrFail(ctx)) return;
    const int expType = format == "tb5" ? kExpTb5 : format == "tb4" ? kExpTb4 : kExpPaipai;
    TExportChoice items = all ? TExportChoice::All()
                          : !ids.empty() ? TExportChoice::Ids(ids)
                                         : TExportChoice::Tag(tag);
    RunExport(ctx, std::move(items), out, expType, package);
  });
});

}  // namespace vistrel::cli
