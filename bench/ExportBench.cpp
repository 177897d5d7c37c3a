// Export throughput and memory: `vistrel-cli export --format tb5 --all` over stores of
// generated items (each size filled here, then exported by a fresh process per run), in items
// per second and peak resident memory of the exporting process.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchCorpus.h"
#include "BenchStore.h"
#include "BenchTools.h"
#include "api/Item.h"
#include "core/MyComm.h"
#include "core/dmData.h"

using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr double kGoalItemsPerSecond = 500;
constexpr double kGoalMemoryGrowth = 1.20;

// A home and data folder holding `items` stored items with their pictures on disk; false when
// one could not be stored.
bool MakeStore(const std::filesystem::path& home, TCorpusOptions corpus, int items,
               size_t pictureBytes) {
  std::filesystem::create_directories(home);
  TdmData data(home);
  MyComm->MySoftPath = home.string() + "/";
  if (!data.DataModuleCreate()) return false;
  MyComm->GetSysSet();
  TStoreFiller filler(data, pictureBytes);
  corpus.Items = items;
  bool ok = true;
  ForEachItem(corpus, [&](const rapidjson::Value& value, int index) {
    if (!ok) return;
    auto item = ToItem(value, index);
    ok = filler.Add(*item);
  });
  data.conData.Db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
  // Pictures still being written back to the disk would slow the exports down.
  sync();
  return ok;
}

struct TSizeResult {
  double ItemsPerSecond = 0;     // by the wall clock
  double ItemsPerCpuSecond = 0;  // by the CPU time of the process, all its threads
  double PeakMiB = 0;
};

// Median of `runs` exports of the whole store, each by a new process into a new package.
bool ExportRuns(const std::filesystem::path& home, int items, int runs, TSizeResult& result) {
  std::vector<double> rates, cpuRates, peaks;
  for (int r = 0; r < runs; ++r) {
    std::filesystem::path out = home / ("run" + std::to_string(r));
    std::filesystem::create_directories(out);
    std::string log = (home / ("export" + std::to_string(r) + ".log")).string();
    TChildEnd end = RunChild(
        {SiblingProgram("vistrel-cli"), "--home", home.string(), "--data", home.string(), "--quiet",
         "export", "--format", "tb5", "--out", (out / "items.csv").string(), "--all"},
        {}, log);
    if (end.ExitCode != 0) {
      std::fprintf(stderr, "export of %d items failed (exit %d), see %s\n", items, end.ExitCode,
                   log.c_str());
      return false;
    }
    rates.push_back(items / std::max(end.Seconds, 1e-9));
    cpuRates.push_back(items / std::max(end.CpuSeconds, 1e-9));
    peaks.push_back(static_cast<double>(end.MaxRssKb) / 1024);
    // The next run must copy every picture again, and the disk is shared.
    std::filesystem::remove_all(out);
  }
  result.ItemsPerSecond = Median(rates);
  result.ItemsPerCpuSecond = Median(cpuRates);
  result.PeakMiB = Median(peaks);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TCorpusOptions corpus;
  std::vector<int> sizes = {1000, 10000};
  int runs = 3;
  int pictureKb = 16;
  std::string folder;
  bool keep = false;
  CLI::App app("Export throughput and peak memory");
  app.add_option("--sizes", sizes, "store sizes to export, smallest first")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--runs", runs, "exports of each size; medians are reported")
      ->check(CLI::Range(1, 100));
  app.add_option("--picture-kb", pictureKb, "size of every picture file, KiB")
      ->check(CLI::Range(1, 4096));
  AddCorpusOptions(app, corpus);
  app.add_option("--dir", folder, "folder for the stores (default: the temporary folder)");
  app.add_flag("--keep", keep, "keep the stores and logs");
  CLI11_PARSE(app, argc, argv);

  char title[240];
  std::snprintf(title, sizeof title,
                "export tb5 by vistrel-cli: descriptions %d-%d KiB, %d main pictures, pictures "
                "of %d KiB, default rules, %d runs per size, one process per run",
                corpus.MinDescKb, corpus.MaxDescKb, corpus.Pictures, pictureKb, runs);
  TReport report(title);

  TBenchDir dir("vistrel-bench-export", folder);
  if (keep) dir.Keep();
  // A process that starts and ends at once: what any command costs in memory.
  TChildEnd idle = RunChild({SiblingProgram("vistrel-cli"), "--home", dir.Path().string(), "--data",
                             dir.Path().string(), "version"});
  if (idle.ExitCode != 0) {
    std::fprintf(stderr, "vistrel-cli cannot be run beside this program\n");
    return 1;
  }
  report.Info("vistrel-cli version, peak memory", static_cast<double>(idle.MaxRssKb) / 1024, "MiB");

  std::vector<TSizeResult> results;
  for (int size : sizes) {
    std::filesystem::path home = dir.Path() / ("store" + std::to_string(size));
    double start = WallSeconds();
    if (!MakeStore(home, corpus, size, static_cast<size_t>(pictureKb) * 1024)) {
      std::fprintf(stderr, "the store of %d items could not be made\n", size);
      return 1;
    }
    report.Info("store of " + std::to_string(size) + " items made, s", WallSeconds() - start, "s");
    TSizeResult result;
    if (!ExportRuns(home, size, runs, result)) return 1;
    results.push_back(result);
    const std::string name = "export of " + std::to_string(size) + " items";
    report.Line(name + ", items/s", result.ItemsPerSecond, "items/s", kGoalItemsPerSecond, "goal");
    report.Line(name + ", items per CPU second", result.ItemsPerCpuSecond, "items/s",
                kGoalItemsPerSecond, "goal");
    report.Line(name + ", peak memory", result.PeakMiB, "MiB", results.front().PeakMiB,
                "MiB first");
    if (!keep) std::filesystem::remove_all(home);
  }
  bool fast = true;
  for (const auto& r : results) fast = fast && r.ItemsPerSecond >= kGoalItemsPerSecond;
  report.Goal("export >= 500 items/s at every size", fast);
  report.Goal("peak memory of the largest size within 20% of the smallest",
              results.back().PeakMiB <= results.front().PeakMiB * kGoalMemoryGrowth);
  return 0;
}
