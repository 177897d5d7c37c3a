/*
 * Registers the export subcommand, which checks its options, picks the items by tag, ids or all,
 * and hands them to a TExportRun that writes a CSV package in the chosen layout. RunExport
 * attaches a console observer, starts the run, then serves the context's queue until the run is no
 * longer running, turning Ctrl-C into a Stop request through an atomic flag. TConsoleExport reads
 * the run's progress and result on each callback to print job lines and at most one read error.
 * PrintSummary and ReportMissing print the outcome only after serving has ended, and the exit
 * status becomes success only when the result says Ok.
 */
#include <strings.h>

#include <atomic>
#include <csignal>
#include <iostream>

#include "cli/Commands.h"
#include "core/CommonFuncs.h"
#include "core/InstallConfig.h"
#include "export/ExportLayout.h"
#include "export/ExportRun.h"
#include "export/PackageAddress.h"

namespace vistrel::cli {
namespace {

// Shared by the SIGINT handler and the serve loop; it is cleared before each run so an earlier
// Ctrl-C cannot stop a new run.
std::atomic<bool> gInterrupted{false};
// A signal handler may only touch lock-free atomics, so the build fails if bool is not lock-free
// on this platform.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Ctrl-C asks the run to stop after the job at hand; the lines written so far are kept.
void OnInterrupt(int) { gInterrupted = true; }

// The console face of an export run: a line on standard error each time a job is written
// (every job of a short run, about every 2% of a long one) unless quiet.
class TConsoleExport : public IExportObserver {
 public:
  TConsoleExport(const TExportRun& run, bool quiet) : FRun(run), FQuiet(quiet) {}

  void JobChanged(const TItemExpent& expent) override {
    // A file that could not be written fails every job at once; the summary says so.
    if (FRun.Settling()) return;
    // An errored job is printed even in quiet mode, because FQuiet is only tested for finished
    // jobs below.
    if (expent.ExpSt() == kExpStError) {
      std::cerr << "导出错误 " << expent.Num_iid() << "  " << expent.Remark() << std::endl;
      return;
    }
    if (expent.ExpSt() != kExpStDone) return;
    const TExportProgress& p = FRun.Progress();
    // Example: Total 1000 gives step 20, so lines print at Done 20, 40, … 1000; Total 100 or less
    // prints every job, and Done == Total always prints the last one.
    const int step = p.Total <= 100 ? 1 : p.Total / 50;
    if (FQuiet || (p.Done % step != 0 && p.Done != p.Total)) return;
    std::cerr << "已导出 " << p.Done << "/" << p.Total << "  " << expent.Num_iid() << "  "
              << expent.Title() << std::endl;
  }
  // The read error is checked on every progress change and again at the end; FReadErrorShown keeps
  // it to one line however often it is seen.
  void ProgressChanged(const TExportProgress&) override { ReportReadError(); }
  void Finished() override { ReportReadError(); }

 private:
  void ReportReadError() {
    const std::string& error = FRun.Result().ReadError;
    if (error.empty() || FReadErrorShown) return;
    FReadErrorShown = true;
    std::cerr << "vistrel-cli: cannot read the items: " << error << std::endl;
  }

  const TExportRun& FRun;
  const bool FQuiet;
  bool FReadErrorShown = false;
};

const char* FormatName(int expType) {
  switch (expType) {
    case kExpTb5:
      return "淘宝助理5.X格式";
    case kExpTb4:
      return "淘宝助理4.X格式";
    default:
      return "拍拍助理格式";
  }
}

void PrintSummary(const TExportResult& r, int expType, int total) {
  // Indexed by static_cast<int>(r.End), so the order of these words must match the order of the
  // TEnd values.
  const char* ends[] = {"running", "finished", "stopped", "failed"};
  // Lines of a file that was not written are no items exported.
  std::cout << "Export " << (r.FileWritten ? ends[static_cast<int>(r.End)] : "failed") << ": "
            << (r.FileWritten ? r.Counts.Lines : 0) << " of " << total << " items";
  if (r.Counts.FailedJobs > 0) std::cout << " (" << r.Counts.FailedJobs << " 导出错误)";
  std::cout << ", " << FormatName(expType) << "\n";
  if (r.FileWritten)
    std::cout << "  file:                 " << r.File << "\n";
  else
    std::cout << "  file:                 not written: " << r.FileFailure() << "\n";
  std::cout << "  pictures copied:      " << r.Counts.ItemPictures << " into " << r.ImageItemPath
            << "\n"
            << "  description pictures: " << r.Counts.DescPictures << " copied into "
            << r.ImageDescPath << " (" << r.Counts.DescCompressed << " re-encoded), "
            << r.Counts.DescUrls << " addresses rewritten\n";
  if (r.Counts.FailedJobs > 0)
    std::cout << "  导出错误:             " << r.Counts.FailedJobs
              << " items written without all their pictures (" << r.Counts.FailedPictures
              << " copies failed, see the log above)\n";
  if (!r.Zip.empty()) std::cout << "  zip:                  " << r.Zip << "\n";
  // The error text is printed only for a Failed end, not for a stopped or finished one.
  if (r.End == TExpentThrCls::TEnd::Failed)
    std::cout << "  stopped by:           " << r.Error << "\n";
  std::cout << std::flush;
}

void ReportMissing(const std::vector<std::string>& missing) {
  for (const std::string& id : missing)
    std::cerr << "vistrel-cli: item " << id << " is not in the store" << std::endl;
}

// Exports the choice into `file` in layout `expType` with the current rules and the package
// options, `workers` items at a time (0: the installation's setting), serving the workers until
// they have ended; the exit status goes to ctx.ExitCode.
void RunExport(TCliContext& ctx, TExportChoice choice, const std::string& file, int expType,
               const TPackageOptions& package, int workers) {
  // Failure is set first so every early return below leaves a failing exit status.
  ctx.ExitCode = kExitFailed;
  TExportRun run;
  if (workers > 0) run.SetWorkers(workers);
  TConsoleExport console(run, ctx.Quiet);
  run.SetObserver(&console);
  // SetChoice reads the chosen items; when it fails nothing is started and LastError holds the
  // reason.
  if (!run.SetChoice(std::move(choice))) {
    std::cerr << "vistrel-cli: cannot read the items: " << run.LastError() << std::endl;
    return;
  }
  if (!run.Start(file, expType, package)) {
    ReportMissing(run.Result().Missing);
    return;
  }
  gInterrupted = false;
  // The handler is installed only around serving and the previous one is put back afterwards, so
  // Ctrl-C outside the run keeps its usual effect.
  auto previous = std::signal(SIGINT, OnInterrupt);
  // Each time serving checks, a pending Ctrl-C is passed on as Stop; serving ends once the run is
  // no longer running.
  ctx.Queue().ServeUntil([&] {
    if (gInterrupted) run.Stop();
    return !run.Running();
  });
  std::signal(SIGINT, previous);

  const TExportResult& result = run.Result();
  ReportMissing(result.Missing);
  if (!result.FileWritten) std::cerr << "vistrel-cli: " << result.FileFailure() << std::endl;
  PrintSummary(result, expType, run.Progress().Total);
  ctx.ExitCode = result.Ok() ? kExitOk : kExitFailed;
}

}  // namespace

static TCommandRegistrar registrar("export", [](CLI::App& app, TCliContext& ctx) {
  static std::string format, out, tag, target;
  static std::vector<std::string> ids;
  static bool all = false;
  static int workers = 0;
  static TPackageOptions package;
  auto* cmd = app.add_subcommand("export", "Export stored items as an upload package");
  cmd->add_option("--format", format, "tb5 (Taobao Assistant 5.x), tb4 (4.x) or paipai")
      ->required()
      ->check(CLI::IsMember({"tb5", "tb4", "paipai"}));
  cmd->add_option("--out", out, "The export file, FILE.csv; its pictures go beside it")->required();
  cmd->add_option("--target-folder", target,
                  "Where the assistant will open the package: a Windows folder such as "
                  "'D:\\上传\\', or 'wine' for Z:\\ and this path (default: this path)");
  cmd->add_flag("--zip", package.Zip, "Also write the package as one FILE.zip");
  cmd->add_option("--workers", workers,
                  "Items worked on at a time (default: ExportWorkers of vistrel.conf, one per "
                  "core); the file is the same whatever the number")
      ->check(CLI::Range(1, TInstallConfig::kMaxExportWorkers));
  // require_option(1) makes exactly one of --tag, --ids and --all mandatory.
  auto* choice = cmd->add_option_group("choice", "Which items");
  choice->add_option("--tag", tag, "The items of one tag");
  choice->add_option("--ids", ids, "These items (numeric ids)");
  choice->add_flag("--all", all, "Every stored item");
  choice->require_option(1);
  cmd->callback([&ctx] {
    const std::string name = TrimStr(out);
    // Example: "Items.CSV" passes because the suffix test ignores case, while ".csv" alone is
    // refused since it has no name before the suffix.
    if (!name.empty() &&
        (name.size() <= 4 || strcasecmp(name.c_str() + name.size() - 4, ".csv") != 0)) {
      std::cerr << "vistrel-cli: the export file must end in .csv: " << name << std::endl;
      ctx.ExitCode = kExitUsage;
      return;
    }
    std::string why;
    // ParseTarget writes the parsed target into the package options; without --target-folder the
    // package keeps its default target.
    if (!target.empty() && !TPackageAddress::ParseTarget(target, package, &why)) {
      std::cerr << "vistrel-cli: " << why << std::endl;
      ctx.ExitCode = kExitUsage;
      return;
    }
    if (!OpenDataOrFail(ctx)) return;
    const int expType = format == "tb5" ? kExpTb5 : format == "tb4" ? kExpTb4 : kExpPaipai;
    // --all is tested before --ids and --ids before --tag, though the option group lets only one
    // of them through.
    TExportChoice items = all            ? TExportChoice::All()
                          : !ids.empty() ? TExportChoice::Ids(ids)
                                         : TExportChoice::Tag(tag);
    RunExport(ctx, std::move(items), out, expType, package, workers);
  });
});

}  // namespace vistrel::cli
