// Export throughput and memory: `vistrel-cli export --format tb5 --all` over stores of
// generated items (each size filled here, then exported by a fresh process per run), in items
// per second and peak resident memory of the exporting process, with several workers and with
// one, beside `cp -r` of the same picture files in the same run. Then the re-encoding of large
// description pictures: an export that re-encodes against one that copies, and the re-encoder
// against libjpeg-turbo's own djpeg | cjpeg on the same files.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "BenchCorpus.h"
#include "BenchStore.h"
#include "BenchTools.h"
#include "Pictures.h"
#include "core/InstallConfig.h"
#include "core/MyComm.h"
#include "core/dmData.h"
#include "export/ItemExpentTools.h"
#include "filter/FilerDescCls.h"

using namespace vistrel;
using namespace vistrel::bench;
namespace fs = std::filesystem;

namespace {

constexpr double kGoalItemsPerSecond = 1000;
constexpr double kGoalAgainstCopy = 1.5;
constexpr double kGoalMemoryGrowth = 1.20;

struct TStoreShape {
  TCorpusOptions Corpus;
  size_t PictureBytes = 0;
  int LargeEvery = 0;  // every n-th item gets a large JPEG among its description pictures
};

// Where a store keeps its pictures, and its large ones.
struct TStoreFiles {
  std::string ItemPictures, DescPictures;
  std::vector<std::string> Large;
};

// A home and data folder holding `items` stored items with their pictures on disk; false when
// one could not be stored.
bool MakeStore(const fs::path& home, const TStoreShape& shape, int items, TStoreFiles& files) {
  TdmData data(home);
  if (!OpenStore(data, home)) return false;
  TStoreFiller filler(data, shape.PictureBytes);
  if (shape.LargeEvery > 0) {
    marketsim::TPictureFactory factory;
    filler.SetLargePictures(shape.LargeEvery,
                            *factory.Make({marketsim::TPictureFormat::Jpeg, 0, 0, 1, true}, "big"));
  }
  const bool ok = FillFromCorpus(filler, shape.Corpus, 0, items);
  data.conData.Db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
  files = {MyComm->ImageItemPath(), MyComm->ImageDescPath(), filler.LargeFiles()};
  // Pictures still being written back to the disk would slow the exports down.
  sync();
  return ok;
}

// The export rules of `home`: the defaults, re-encoding large description pictures or not.
bool SaveRules(const fs::path& home, bool reencode) {
  TFilerDescCls rules;
  tFilerOptions flags = tFilerOptions::Default();
  if (reencode)
    flags.Include(foAutoZipPic);
  else
    flags.Exclude(foAutoZipPic);
  rules.SetFilerOption(flags);
  return rules.SaveData((home / TFilerDescCls::kFileName).string());
}

struct TRun {
  double Seconds = 0;
  double CpuSeconds = 0;
  double PeakMiB = 0;
};

// One export of the whole store by a new process into a new package, `workers` at a time.
bool ExportOnce(const fs::path& home, int items, int workers, int index, TRun& run) {
  const fs::path out = home / ("run" + std::to_string(index));
  fs::create_directories(out);
  const std::string log = (home / ("export" + std::to_string(index) + ".log")).string();
  TChildEnd end = RunChild({SiblingProgram("vistrel-cli"), "--home", home.string(), "--data",
                            home.string(), "--quiet", "export", "--format", "tb5", "--workers",
                            std::to_string(workers), "--out", (out / "items.csv").string(),
                            "--all"},
                           {}, log);
  if (end.ExitCode != 0) {
    std::fprintf(stderr, "export of %d items failed (exit %d), see %s\n", items, end.ExitCode,
                 log.c_str());
    return false;
  }
  run = {end.Seconds, end.CpuSeconds, static_cast<double>(end.MaxRssKb) / 1024};
  // The next run must copy every picture again, and the disk is shared.
  fs::remove_all(out);
  return true;
}

// `cp -r` of the store's two picture folders into an empty folder: the floor of any export.
bool CopyOnce(const fs::path& home, const TStoreFiles& files, double& seconds) {
  const fs::path out = home / "cp";
  fs::create_directories(out);
  TChildEnd end =
      RunChild({"/bin/cp", "-r", files.ItemPictures, files.DescPictures, out.string()});
  seconds = end.Seconds;
  fs::remove_all(out);
  return end.ExitCode == 0;
}

struct TSizeResult {
  double ItemsPerSecond = 0;  // several workers, by the wall clock
  double ItemsPerCpuSecond = 0;
  double OneWorkerItemsPerSecond = 0;
  double Seconds = 0;
  double CopySeconds = 0;
  double PeakMiB = 0;
};

// Medians of `runs` rounds of: cp, export by one worker, export by `workers`.
bool SizeRuns(const fs::path& home, const TStoreFiles& files, int items, int runs, int workers,
              TSizeResult& result) {
  std::vector<double> rates, cpuRates, oneRates, seconds, copies, peaks;
  for (int r = 0; r < runs; ++r) {
    double copy = 0;
    if (!CopyOnce(home, files, copy)) {
      std::fprintf(stderr, "cp of the pictures failed\n");
      return false;
    }
    copies.push_back(copy);
    TRun one, many;
    if (!ExportOnce(home, items, 1, 2 * r, one)) return false;
    if (!ExportOnce(home, items, workers, 2 * r + 1, many)) return false;
    oneRates.push_back(items / std::max(one.Seconds, 1e-9));
    rates.push_back(items / std::max(many.Seconds, 1e-9));
    cpuRates.push_back(items / std::max(many.CpuSeconds, 1e-9));
    seconds.push_back(many.Seconds);
    peaks.push_back(many.PeakMiB);
  }
  result = {Median(rates),   Median(cpuRates), Median(oneRates),
            Median(seconds), Median(copies),   Median(peaks)};
  return true;
}

// Megapixels of a JPEG file by its header; 0 when it is not one.
double Megapixels(const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return 0;
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  double mp = 0;
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
    mp = static_cast<double>(info.image_width) * info.image_height / 1e6;
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return mp;
}

// The re-encoder of the export (one thread) and djpeg | cjpeg on the same files, MP/s each;
// the second is 0 when libjpeg-turbo's programs are not installed.
void ReencodeRates(const std::vector<std::string>& files, const fs::path& out, double& ours,
                   double& theirs) {
  fs::create_directories(out);
  double megapixels = 0;
  for (const auto& f : files) megapixels += Megapixels(f);
  double start = ThreadCpuSeconds();
  for (size_t i = 0; i < files.size(); ++i)
    TItemExpentTools::CompressPic(files[i], (out / ("o" + std::to_string(i))).string(), 40, 0, 0);
  ours = megapixels / std::max(ThreadCpuSeconds() - start, 1e-9);
  theirs = 0;
  if (RunChild({"/bin/sh", "-c", "command -v djpeg && command -v cjpeg"}).ExitCode != 0) return;
  double seconds = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    // The two programs run in turn on one file, as the export's one call does.
    TChildEnd end = RunChild({"/bin/sh", "-c", "djpeg \"$1\" | cjpeg -quality 40 > \"$2\"", "sh",
                              files[i], (out / ("t" + std::to_string(i))).string()});
    if (end.ExitCode != 0) return;
    seconds += end.CpuSeconds;
  }
  theirs = megapixels / std::max(seconds, 1e-9);
  fs::remove_all(out);
}

}  // namespace

int main(int argc, char** argv) {
  TStoreShape shape;
  std::vector<int> sizes = {1000, 10000};
  int runs = 3;
  int pictureKb = 16;
  int workers = 0;
  int zipItems = 500;
  int zipEvery = 10;
  std::string folder;
  bool keep = false;
  CLI::App app("Export throughput and peak memory");
  app.add_option("--sizes", sizes, "store sizes to export, smallest first")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--runs", runs, "exports of each size; medians are reported")
      ->check(CLI::Range(1, 100));
  app.add_option("--picture-kb", pictureKb, "size of every picture file, KiB")
      ->check(CLI::Range(1, 4096));
  app.add_option("--workers", workers, "items an export works on at a time (default: one per core)")
      ->check(CLI::Range(0, TInstallConfig::kMaxExportWorkers));
  app.add_option("--zip-items", zipItems,
                 "items of the store whose large pictures are re-encoded (0: leave it out)")
      ->check(CLI::Range(0, 1000000));
  app.add_option("--zip-every", zipEvery, "one large description picture in every N items")
      ->check(CLI::Range(1, 1000));
  AddCorpusOptions(app, shape.Corpus);
  app.add_option("--dir", folder, "folder for the stores (default: the temporary folder)");
  app.add_flag("--keep", keep, "keep the stores and logs");
  CLI11_PARSE(app, argc, argv);
  if (workers == 0) workers = TInstallConfig().ExportWorkers();
  shape.PictureBytes = static_cast<size_t>(pictureKb) * 1024;

  char title[300];
  std::snprintf(title, sizeof title,
                "export tb5 by vistrel-cli, %d workers: descriptions %d-%d KiB, %d main pictures, "
                "pictures of %d KiB, default rules, %d runs per size, one process per run",
                workers, shape.Corpus.MinDescKb, shape.Corpus.MaxDescKb, shape.Corpus.Pictures,
                pictureKb, runs);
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
    const fs::path home = dir.Path() / ("store" + std::to_string(size));
    double start = WallSeconds();
    TStoreFiles files;
    if (!MakeStore(home, shape, size, files)) {
      std::fprintf(stderr, "the store of %d items could not be made\n", size);
      return 1;
    }
    report.Info("store of " + std::to_string(size) + " items made, s", WallSeconds() - start, "s");
    TSizeResult r;
    if (!SizeRuns(home, files, size, runs, workers, r)) return 1;
    results.push_back(r);
    const std::string name = "export of " + std::to_string(size) + " items";
    report.Line(name + ", items/s", r.ItemsPerSecond, "items/s", kGoalItemsPerSecond, "goal");
    report.Line(name + ", items/s", r.ItemsPerSecond, "items/s", r.OneWorkerItemsPerSecond,
                "1 worker");
    report.Info(name + ", items per CPU second", r.ItemsPerCpuSecond, "items/s");
    report.Line(name + ", s", r.Seconds, "s", r.CopySeconds, "s cp -r");
    report.Line(name + ", peak memory", r.PeakMiB, "MiB", results.front().PeakMiB, "MiB first");
    if (!keep) fs::remove_all(home);
  }

  double zipRate = 0, plainRate = 0, ours = 0, theirs = 0;
  if (zipItems > 0) {
    const fs::path home = dir.Path() / "large";
    TStoreShape large = shape;
    large.LargeEvery = zipEvery;
    TStoreFiles files;
    if (!MakeStore(home, large, zipItems, files)) {
      std::fprintf(stderr, "the store with large pictures could not be made\n");
      return 1;
    }
    std::vector<double> zipRates, plainRates;
    for (int r = 0; r < runs; ++r) {
      TRun run;
      if (!SaveRules(home, true) || !ExportOnce(home, zipItems, workers, 2 * r, run)) return 1;
      zipRates.push_back(zipItems / std::max(run.Seconds, 1e-9));
      if (!SaveRules(home, false) || !ExportOnce(home, zipItems, workers, 2 * r + 1, run)) return 1;
      plainRates.push_back(zipItems / std::max(run.Seconds, 1e-9));
    }
    zipRate = Median(zipRates);
    plainRate = Median(plainRates);
    ReencodeRates(files.Large, home / "reencoded", ours, theirs);
    const std::string name = "export of " + std::to_string(zipItems) + " items, " +
                             std::to_string(files.Large.size()) + " large pictures re-encoded";
    report.Line(name + ", items/s", zipRate, "items/s", plainRate, "items/s copied");
    if (theirs > 0)
      report.Line("re-encoding, one thread, MP/s", ours, "MP/s", theirs, "MP/s djpeg|cjpeg");
    else
      report.Info("re-encoding, one thread, MP/s (djpeg and cjpeg not installed)", ours, "MP/s");
    if (!keep) fs::remove_all(home);
  }

  report.Goal("export >= 1000 items/s at the largest size",
              results.back().ItemsPerSecond >= kGoalItemsPerSecond);
  bool nearCopy = true;
  for (const auto& r : results) nearCopy = nearCopy && r.Seconds <= r.CopySeconds * kGoalAgainstCopy;
  report.Goal("export within 1.5 times cp -r of its pictures at every size", nearCopy);
  report.Goal("peak memory of the largest size within 20% of the smallest",
              results.back().PeakMiB <= results.front().PeakMiB * kGoalMemoryGrowth);
  return 0;
}
