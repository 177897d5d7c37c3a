// Download speed past the one-request-at-a-time bound: `vistrel-cli download --threads W`
// against the stand-in with a fixed latency per request and per new connection, in three modes
// taken in turn: pictures fetched one at a time (vistrel.conf's PictureTransfers=1), several
// at a time one item after another (--no-pipeline), and several at a time with the next
// item's call and pictures sent while the current item's come in (the default). One at a time,
// W workers keep at most W items in flight and each item needs its requests one after another,
// so items/s <= W / (requests per item x latency); the requests per item and the new
// connections are those the stand-in counted in the same run. The last round's stores of the
// second and third modes are compared: the same rows and the same picture bytes.
#include <SQLiteCpp/Database.h>

#include <rapidjson/document.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/support/StoreDigest.h"
#include "BenchStandIn.h"
#include "BenchTools.h"
#include "CatalogueGen.h"
#include "core/HttpTransfer.h"

using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr double kGoalRatio = 5.0;

// How the workers fetch.
struct TMode {
  std::string Name;
  int Transfers = 1;
  bool Pipeline = false;
};

struct TRunCounts {
  long long Requests = 0, Connections = 0, Hosts = 0;
};

// One download of the first `count` items into a new data folder; false (with the reason
// printed) when it failed or left an item incomplete.
bool Download(TStandIn& sim, const std::filesystem::path& home, const std::vector<std::string>& ids,
              int count, int workers, const TMode& mode, TChildEnd& end, TRunCounts& counts) {
  std::string ignored;
  if (!PrepareHome(home, sim.Base(), {"PictureTransfers=" + std::to_string(mode.Transfers)}) ||
      !sim.Call("/_control", R"({"reset_stats":true})", ignored)) {
    std::fprintf(stderr, "the data folder %s could not be prepared\n", home.c_str());
    return false;
  }
  std::vector<std::string> argv = {SiblingProgram("vistrel-cli"),
                                   "--home",
                                   home.string(),
                                   "--data",
                                   home.string(),
                                   "--quiet",
                                   "download",
                                   "--threads",
                                   std::to_string(workers),
                                   "--tag",
                                   "bench"};
  if (!mode.Pipeline) argv.push_back("--no-pipeline");
  argv.insert(argv.end(), ids.begin(), ids.begin() + count);
  std::string log = (home / "download.log").string();
  end = RunChild(argv, {}, log);
  const bool counted = sim.Counts(counts.Requests, counts.Connections, counts.Hosts);
  int complete = CompleteItems(home);
  if (end.ExitCode == 0 && complete == count && counted && counts.Requests > 0) return true;
  std::fprintf(stderr, "download with %d workers: exit %d, %d of %d items complete; see %s\n",
               workers, end.ExitCode, complete, count, log.c_str());
  return false;
}

// The store's rows and picture bytes as text; empty when it cannot be read.
std::string Digest(const std::filesystem::path& home) {
  try {
    SQLite::Database db((home / "Data.db").string(), SQLite::OPEN_READONLY);
    return test::StoreDigest(db, (home / "宝贝图片/").string(), (home / "宝贝详情图片/").string());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

int main(int argc, char** argv) {
  int latencyMs = 20;
  int connectLatencyMs = 20;
  int pictures = 3;
  int descKb = 8;
  int perWorker = 40;
  int workers = 5;
  int transfers = 6;
  int runs = 3;
  unsigned seed = 1;
  std::string folder;
  CLI::App app("Download speed against the one-request-at-a-time bound");
  app.add_option("--latency-ms", latencyMs, "latency of every request of the stand-in")
      ->check(CLI::Range(1, 10000));
  app.add_option("--connect-latency-ms", connectLatencyMs,
                 "more latency of the first request of each new connection")
      ->check(CLI::Range(0, 10000));
  app.add_option("--pictures", pictures, "main, property and description pictures per item")
      ->check(CLI::Range(0, 8));
  app.add_option("--desc-kb", descKb, "description size, KiB")->check(CLI::Range(0, 1024));
  app.add_option("--items-per-worker", perWorker, "items of a run per worker")
      ->check(CLI::Range(1, 100000));
  app.add_option("--workers", workers, "download workers (--threads)")->check(CLI::Range(1, 5));
  app.add_option("--transfers", transfers, "pictures at a time in the second and third modes")
      ->check(CLI::Range(2, 16));
  app.add_option("--runs", runs, "runs of each mode, taken in turn; medians are reported")
      ->check(CLI::Range(1, 100));
  app.add_option("--seed", seed, "seed of the stand-in's catalogue");
  app.add_option("--dir", folder, "folder for the data folders (default: the temporary folder)");
  CLI11_PARSE(app, argc, argv);

  TBenchDir dir("vistrel-bench-download", folder);
  const int items = perWorker * workers;
  TStandIn sim;
  const std::vector<std::string> ids =
      sim.StartShop(items, pictures, descKb, latencyMs, connectLatencyMs, seed,
                    (dir.Path() / "marketsim.log").string());
  if (ids.empty()) return 1;

  char title[300];
  std::snprintf(title, sizeof title,
                "download by vistrel-cli, W = %d: latency %d ms per request and %d ms per new "
                "connection, %d main + %d property + %d own description pictures, %d items per "
                "worker, %d runs of each mode",
                workers, latencyMs, connectLatencyMs, pictures, pictures, pictures, perWorker,
                runs);
  TReport report(title);
  const TMode modes[] = {{"1 at a time", 1, false},
                         {std::to_string(transfers) + " at a time", transfers, false},
                         {std::to_string(transfers) + " at a time, pipelined", transfers, true}};
  constexpr int kModes = 3;
  // The stand-in makes each picture shape once and keeps it; a first download, not timed,
  // lets it do so, so that the runs measure the client and not the stand-in's encoders.
  {
    TChildEnd end;
    TRunCounts counts;
    if (!Download(sim, dir.Path() / "warm-up", ids, items, workers, modes[2], end, counts)) {
      dir.Keep();
      return 1;
    }
    std::filesystem::remove_all(dir.Path() / "warm-up");
  }
  std::vector<double> rates[kModes], bounds[kModes], ratios[kModes], requests[kModes],
      connections[kModes], cpu[kModes], simCpu[kModes];
  std::string digests[kModes];
  // The modes take turns, so that a change of the machine's speed meets all of them.
  for (int r = 0; r < runs; ++r) {
    for (int m = 0; m < kModes; ++m) {
      std::filesystem::path home = dir.Path() / ("m" + std::to_string(m) + "-" + std::to_string(r));
      TChildEnd end;
      TRunCounts counts;
      const double simStart = sim.CpuSeconds();
      if (!Download(sim, home, ids, items, workers, modes[m], end, counts)) {
        dir.Keep();
        return 1;
      }
      simCpu[m].push_back((sim.CpuSeconds() - simStart) * 1000 / items);
      const double perItem = static_cast<double>(counts.Requests) / items;
      const double rate = items / end.Seconds;
      const double bound = workers / (perItem * latencyMs / 1000.0);
      rates[m].push_back(rate);
      bounds[m].push_back(bound);
      ratios[m].push_back(rate / bound);
      requests[m].push_back(perItem);
      connections[m].push_back(static_cast<double>(counts.Connections) /
                               (workers * std::max<long long>(counts.Hosts, 1)));
      cpu[m].push_back(end.CpuSeconds * 1000 / items);
      if (r == runs - 1) digests[m] = Digest(home);
      std::filesystem::remove_all(home);
    }
  }
  for (int m = 0; m < kModes; ++m) {
    const std::string name = modes[m].Name + ": ";
    report.Line(name + "items/s (bound W/(req x latency))", Median(rates[m]), "items/s",
                Median(bounds[m]), "bound");
    report.Info(name + "requests per item served", Median(requests[m]), "requests");
    report.Info(name + "new connections per worker and host", Median(connections[m]), "conn");
    report.Info(name + "CPU time of vistrel-cli per item", Median(cpu[m]), "ms");
    report.Info(name + "CPU time of the stand-in per item", Median(simCpu[m]), "ms");
  }
  report.Line(modes[1].Name + " against 1 at a time", Median(rates[1]), "items/s",
              Median(rates[0]), "items/s");
  report.Line(modes[2].Name + " against " + modes[1].Name, Median(rates[2]), "items/s",
              Median(rates[1]), "items/s");
  report.Line(modes[2].Name + ": client CPU per item against " + modes[1].Name, Median(cpu[2]),
              "ms", Median(cpu[1]), "ms");
  report.Goal("at least " + std::to_string(static_cast<int>(kGoalRatio)) + " times the bound " +
                  modes[2].Name + ", W = " + std::to_string(workers),
              Median(ratios[2]) >= kGoalRatio);
  report.Goal("one at a time: at most 1 new connection per worker and host",
              Median(connections[0]) <= 1.0);
  // HTTP/1.1 carries one transfer at a time on a connection, so N at once need N connections.
  for (int m : {1, 2})
    report.Goal(modes[m].Name + ": at most 1 new connection per worker, host and transfer slot",
                Median(connections[m]) <= transfers);
  report.Goal(modes[2].Name + ": client CPU per item not above " + modes[1].Name,
              Median(cpu[2]) <= Median(cpu[1]));
  report.Goal("the pipelined store has the rows and picture bytes of the one-item-at-a-time store",
              !digests[1].empty() && digests[2] == digests[1]);
  return 0;
}
