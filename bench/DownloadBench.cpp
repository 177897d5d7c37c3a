// Download efficiency: `vistrel-cli download --threads W` against the stand-in with a fixed
// latency per request. W workers keep at most W items in flight and each item needs its
// requests one after another, so items/s <= W / (requests per item x latency); the requests
// per item are those the stand-in served in the same run.
#include <SQLiteCpp/Database.h>

#include <rapidjson/document.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "CatalogueGen.h"
#include "core/HttpTransfer.h"

using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr double kGoalRatio = 0.90;
constexpr int kGoalWorkers = 5;

// The running stand-in and the few calls the benchmark makes to it.
class TStandIn {
 public:
  bool Start(const std::vector<std::string>& args, const std::string& errorFile) {
    std::vector<std::string> argv = {SiblingProgram("vistrel-marketsim"), "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error, line;
    if (!FChild.Start(argv, {}, true, errorFile, &error) || !FChild.ReadLine(line)) return false;
    size_t at = line.find("http://");
    if (at == std::string::npos) return false;
    FBase = line.substr(at);
    return true;
  }
  const std::string& Base() const { return FBase; }
  double CpuSeconds() const { return FChild.CpuSecondsSoFar(); }

  bool Call(const std::string& path, const std::string& post, std::string& body) {
    THttpRequest request;
    request.Url = FBase + path;
    request.Post = !post.empty();
    request.Body = post;
    request.Headers = {"Content-Type: application/json"};
    THttpResponse response;
    if (!FHttp.Perform(request, response)) return false;
    body = std::move(response.Body);
    return true;
  }

  // Every item id of the catalogue, in catalogue order.
  std::vector<std::string> ItemIds() {
    std::vector<std::string> ids;
    std::string body;
    rapidjson::Document doc;
    if (!Call("/_catalogue", {}, body) || doc.Parse(body.c_str()).HasParseError() ||
        !doc.HasMember("shops"))
      return ids;
    for (const auto& shop : doc["shops"].GetArray())
      for (const auto& item : shop["items"].GetArray()) {
        ids.push_back(item["num_iid"].GetString());
      }
    return ids;
  }

  // Requests served since the last reset; -1 when the stand-in cannot say.
  long long Requests() {
    std::string body;
    rapidjson::Document doc;
    if (!Call("/_stats", {}, body) || doc.Parse(body.c_str()).HasParseError() ||
        !doc.HasMember("requests"))
      return -1;
    return doc["requests"].GetInt64();
  }

 private:
  TChild FChild;
  THttpTransfer FHttp;
  std::string FBase;
};

// A home folder whose vistrel.conf points at the stand-in and whose key pool holds its key.
bool PrepareHome(const std::filesystem::path& home, const std::string& base) {
  std::filesystem::create_directories(home);
  std::ofstream(home / "vistrel.conf") << "ApiUrl=" << base << "/router/rest\n";
  TChildEnd end = RunChild({SiblingProgram("vistrel-cli"), "--home", home.string(), "--data",
                            home.string(), "keys", "add", "--appkey", marketsim::kDefaultAppKey},
                           std::string(marketsim::kDefaultAppSecret) + "\n");
  return end.ExitCode == 0;
}

// Items stored with both picture passes complete.
int CompleteItems(const std::filesystem::path& home) {
  try {
    SQLite::Database db((home / "Data.db").string(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM tItem WHERE IsimgAOk<>0 AND IsimgBOk<>0").getInt();
  } catch (const std::exception&) {
    return -1;
  }
}

// One download of the first `count` items into a new data folder; false (with the reason
// printed) when it failed or left an item incomplete.
bool Download(TStandIn& sim, const std::filesystem::path& home, const std::vector<std::string>& ids,
              int count, int workers, TChildEnd& end, long long& served) {
  std::string ignored;
  if (!PrepareHome(home, sim.Base()) ||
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
  argv.insert(argv.end(), ids.begin(), ids.begin() + count);
  std::string log = (home / "download.log").string();
  end = RunChild(argv, {}, log);
  served = sim.Requests();
  int complete = CompleteItems(home);
  if (end.ExitCode == 0 && complete == count && served > 0) return true;
  std::fprintf(stderr, "download with %d workers: exit %d, %d of %d items complete; see %s\n",
               workers, end.ExitCode, complete, count, log.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int latencyMs = 20;
  int pictures = 3;
  int descKb = 8;
  int perWorker = 40;
  int maxWorkers = 5;
  int runs = 3;
  unsigned seed = 1;
  std::string folder;
  CLI::App app("Download efficiency against the bound set by latency");
  app.add_option("--latency-ms", latencyMs, "latency of every request of the stand-in")
      ->check(CLI::Range(1, 10000));
  app.add_option("--pictures", pictures, "main, property and description pictures per item")
      ->check(CLI::Range(0, 8));
  app.add_option("--desc-kb", descKb, "description size, KiB")->check(CLI::Range(0, 1024));
  app.add_option("--items-per-worker", perWorker, "items of a run per worker")
      ->check(CLI::Range(1, 100000));
  app.add_option("--max-workers", maxWorkers, "runs with 1 up to this many workers")
      ->check(CLI::Range(1, 5));
  app.add_option("--runs", runs, "runs of each worker count; medians are reported")
      ->check(CLI::Range(1, 100));
  app.add_option("--seed", seed, "seed of the stand-in's catalogue");
  app.add_option("--dir", folder, "folder for the data folders (default: the temporary folder)");
  CLI11_PARSE(app, argc, argv);

  TBenchDir dir("vistrel-bench-download", folder);
  const int items = perWorker * maxWorkers;
  TStandIn sim;
  const std::string k = std::to_string(pictures);
  if (!sim.Start(
          {"--seed", std::to_string(seed), "--shops", "1", "--items", std::to_string(items),
           "--pictures", k, "--prop-pictures", k, "--desc-pictures", k, "--desc-kb",
           std::to_string(descKb), "--large-every", "0", "--latency-ms", std::to_string(latencyMs)},
          (dir.Path() / "marketsim.log").string())) {
    std::fprintf(stderr, "vistrel-marketsim did not start\n");
    return 1;
  }
  std::vector<std::string> ids = sim.ItemIds();
  if (static_cast<int>(ids.size()) < items) {
    std::fprintf(stderr, "the stand-in's catalogue is short: %zu items\n", ids.size());
    return 1;
  }

  char title[240];
  std::snprintf(title, sizeof title,
                "download by vistrel-cli: latency %d ms per request, %d main + %d property + %d "
                "own description pictures, %d items per worker, %d runs",
                latencyMs, pictures, pictures, pictures, perWorker, runs);
  TReport report(title);
  // The stand-in makes each picture shape once and keeps it; a first download, not timed,
  // lets it do so, so that the runs measure the client and not the stand-in's encoders.
  {
    TChildEnd end;
    long long served = 0;
    if (!Download(sim, dir.Path() / "warm-up", ids, items, maxWorkers, end, served)) {
      dir.Keep();
      return 1;
    }
    std::filesystem::remove_all(dir.Path() / "warm-up");
  }
  double ratioAtGoal = 0;
  for (int workers = 1; workers <= maxWorkers; ++workers) {
    std::vector<double> rates, bounds, ratios, requests, cpu, simCpu, waits;
    const int count = perWorker * workers;
    for (int r = 0; r < runs; ++r) {
      std::filesystem::path home =
          dir.Path() / ("w" + std::to_string(workers) + "-" + std::to_string(r));
      TChildEnd end;
      long long served = 0;
      const double simStart = sim.CpuSeconds();
      if (!Download(sim, home, ids, count, workers, end, served)) {
        dir.Keep();
        return 1;
      }
      simCpu.push_back((sim.CpuSeconds() - simStart) * 1000 / count);
      double perItem = static_cast<double>(served) / count;
      double rate = count / end.Seconds;
      double bound = workers / (perItem * latencyMs / 1000.0);
      rates.push_back(rate);
      bounds.push_back(bound);
      ratios.push_back(rate / bound);
      requests.push_back(perItem);
      cpu.push_back(end.CpuSeconds * 1000 / count);
      // What each request took beyond the latency, as one worker sees it: the client's own
      // work, the stand-in's, and the waits for a free core.
      waits.push_back((end.Seconds * workers / count - perItem * latencyMs / 1000.0) / perItem *
                      1000);
      std::filesystem::remove_all(home);
    }
    const std::string w = "W=" + std::to_string(workers) + ": ";
    report.Line(w + "items/s (bound W/(req x latency))", Median(rates), "items/s", Median(bounds),
                "bound");
    report.Info(w + "requests per item served", Median(requests), "requests");
    report.Info(w + "CPU time of vistrel-cli per item", Median(cpu), "ms");
    report.Info(w + "CPU time of the stand-in per item", Median(simCpu), "ms");
    report.Info(w + "time per request beyond the latency", Median(waits), "ms");
    if (workers == kGoalWorkers || workers == maxWorkers) ratioAtGoal = Median(ratios);
  }
  report.Goal("at least 0.90 of the bound at W = " + std::to_string(maxWorkers),
              ratioAtGoal >= kGoalRatio);
  return 0;
}
