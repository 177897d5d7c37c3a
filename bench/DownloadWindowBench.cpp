// The desktop program's download window against `vistrel-cli download` on the same items and
// the same stand-in settings, runs taken in turn: the window (in the main window, its log pane
// and progress as a seller sees them) must keep up with the command line, and the main thread
// must never stall long while the workers run. A 5 ms timer probes the main thread: the longest
// gap between two of its turns is the longest stall a seller could feel.
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchStandIn.h"
#include "BenchTools.h"
#include "core/InstallConfig.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "core/dmData.h"
#include "download/DownloadSession.h"
#include "gui/download/frmItemLoad.h"
#include "gui/main/GuiMainThread.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/main/frmMain.h"
#include "gui/widgets/Appearance.h"
#include "web/ItemUrlList.h"

using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr double kGoalRatio = 1.15;
constexpr double kGoalStallMs = 50;
constexpr int kProbeMs = 5;

// Gaps between the turns of the main thread's event loop while it runs.
class TStallProbe {
 public:
  TStallProbe() {
    FTimer.setInterval(kProbeMs);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      const double now = WallSeconds(), waited = RunQueueWaitMs();
      if (FLast > 0) {
        const double gap = (now - FLast) * 1000;
        FGaps.push_back(gap);
        FHeld.push_back(std::max(0.0, gap - (waited - FWaited)));
      }
      FLast = now;
      FWaited = waited;
    });
  }
  void Start() {
    FGaps.clear();
    FHeld.clear();
    FLast = 0;
    FTimer.start();
  }
  void Stop() { FTimer.stop(); }
  double WorstMs() const { return Worst(FGaps); }
  // The longest gap less the time the thread waited for a processor meanwhile: what the program
  // itself held the loop, whatever else the machine runs.
  double WorstHeldMs() const { return Worst(FHeld); }
  // The gap that only one turn in a hundred exceeds.
  double P99Ms() const {
    if (FGaps.empty()) return 0;
    std::vector<double> gaps = FGaps;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() * 99 / 100];
  }

 private:
  static double Worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
  }
  QTimer FTimer;
  std::vector<double> FGaps, FHeld;
  double FLast = 0, FWaited = 0;
};

// The application, timing each event it hands out from the event loop: the longest one and
// whom it went to name what holds the main thread; the one that took the most processor time
// names what the program itself held it for, whatever else the machine runs.
class TTimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (FDepth++ > 0) {
      const bool done = QApplication::notify(receiver, event);
      --FDepth;
      return done;
    }
    const double start = WallSeconds(), startCpu = ThreadCpuSeconds();
    // Read before the event: a receiver may delete itself.
    const std::string name = FWatching ? std::string(receiver->metaObject()->className()) +
                                             " event " +
                                             std::to_string(static_cast<int>(event->type()))
                                       : std::string();
    const bool done = QApplication::notify(receiver, event);
    --FDepth;
    const double ms = (WallSeconds() - start) * 1000;
    const double cpuMs = (ThreadCpuSeconds() - startCpu) * 1000;
    if (FWatching && ms > LongestMs) {
      LongestMs = ms;
      Longest = name;
    }
    if (FWatching && cpuMs > BusiestMs) {
      BusiestMs = cpuMs;
      Busiest = name;
    }
    return done;
  }
  void Watch(bool on) {
    FWatching = on;
    if (on) {
      LongestMs = BusiestMs = 0;
      Longest.clear();
      Busiest.clear();
    }
  }
  double LongestMs = 0, BusiestMs = 0;
  std::string Longest, Busiest;

 private:
  int FDepth = 0;
  bool FWatching = false;
};

struct TWindowRun {
  double Seconds = 0;
  double WorstStallMs = 0;
  double WorstHeldMs = 0;
  double P99StallMs = 0;
  std::string LongestEvent, BusiestEvent;
  double LongestEventMs = 0, BusiestEventMs = 0;
};

// The whole program's context over `home`, as the desktop program sets it up, with the main
// window; the download window downloads `ids` with `workers` workers.
bool RunWindow(const std::filesystem::path& home, const std::vector<std::string>& ids,
               int workers, TWindowRun& run) {
  std::string error;
  if (!InstallConfig().Load(home, &error)) {
    std::fprintf(stderr, "vistrel.conf: %s\n", error.c_str());
    return false;
  }
  TGuiMainThread dispatcher;
  SetMainThread(&dispatcher);
  bool ok = false;
  {
    auto data = std::make_unique<TdmData>(home);
    if (data->DataModuleCreate()) {
      MyComm->MySoftPath = home.string() + "/";
      MyComm->GetSysSet();
      auto main = std::make_unique<TfrmMain>();
      main->resize(1024, 768);
      main->show();
      if (auto* open = main->findChild<QAction*>(QStringLiteral("actItemLoad"))) open->trigger();
      auto* w = qobject_cast<TfrmItemLoad*>(main->frmItemLoad.data());
      if (w) {
        tItemUrlList items;
        for (const std::string& id : ids) items.MyAdd({id, "未知"});
        w->Session().AddItems(items);
        w->edtThrCount->setValue(workers);
        // The windows are drawn once (fonts and all) before the clock starts, as a seller
        // looks at the list before pressing 启动.
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
        TStallProbe probe;
        QEventLoop loop;
        QObject::connect(w, &TfrmItemLoad::RunFinished, &loop, &QEventLoop::quit);
        auto* app = static_cast<TTimedApplication*>(QCoreApplication::instance());
        probe.Start();
        app->Watch(true);
        const double start = WallSeconds();
        w->btnStart->click();
        if (!w->FStop) loop.exec();
        run.Seconds = WallSeconds() - start;
        app->Watch(false);
        probe.Stop();
        run.LongestEvent = app->Longest;
        run.LongestEventMs = app->LongestMs;
        run.BusiestEvent = app->Busiest;
        run.BusiestEventMs = app->BusiestMs;
        run.WorstStallMs = probe.WorstMs();
        run.WorstHeldMs = probe.WorstHeldMs();
        run.P99StallMs = probe.P99Ms();
        ok = w->Session().Counts().Loaded == static_cast<int>(ids.size());
        if (!ok)
          std::fprintf(stderr, "the window downloaded %d of %zu items\n",
                       w->Session().Counts().Loaded, ids.size());
      }
      main.reset();
    }
  }
  dispatcher.Shutdown();
  SetMainThread(nullptr);
  return ok;
}

// The same download by vistrel-cli: the whole run of the program, its start and end included.
bool RunCli(const std::filesystem::path& home, const std::vector<std::string>& ids, int workers,
            double& seconds) {
  std::vector<std::string> argv = {SiblingProgram("vistrel-cli"), "--home", home.string(),
                                   "--data",  home.string(),      "--quiet",
                                   "download", "--threads",       std::to_string(workers),
                                   "--tag",    "bench"};
  argv.insert(argv.end(), ids.begin(), ids.end());
  const std::string log = (home / "download.log").string();
  const TChildEnd end = RunChild(argv, {}, log);
  seconds = end.Seconds;
  if (end.ExitCode == 0) return true;
  std::fprintf(stderr, "vistrel-cli download ended with %d; see %s\n", end.ExitCode, log.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TTimedApplication qapp(argc, argv);
  int items = 1000, workers = 5, latencyMs = 20, connectLatencyMs = 20, pictures = 3, runs = 3;
  unsigned seed = 1;
  std::string folder;
  CLI::App app("Download window against vistrel-cli download");
  app.add_option("--items", items, "items to download")->check(CLI::Range(1, 100000));
  app.add_option("--workers", workers, "download workers")->check(CLI::Range(1, 5));
  app.add_option("--latency-ms", latencyMs, "latency of every request of the stand-in")
      ->check(CLI::Range(0, 10000));
  app.add_option("--connect-latency-ms", connectLatencyMs,
                 "more latency of the first request of each new connection")
      ->check(CLI::Range(0, 10000));
  app.add_option("--pictures", pictures, "main, property and description pictures per item")
      ->check(CLI::Range(0, 8));
  app.add_option("--runs", runs, "runs of each front end, taken in turn; medians are reported")
      ->check(CLI::Range(1, 20));
  app.add_option("--seed", seed, "seed of the stand-in's catalogue");
  app.add_option("--dir", folder, "folder for the data folders (default: the temporary folder)");
  CLI11_PARSE(app, argc, argv);
  InitVistrelResources();
  WorkWindowMakers().Web = nullptr;  // the browser tab is not what is measured

  TBenchDir dir("vistrel-bench-downloadwindow", folder);
  TStandIn sim;
  const std::vector<std::string> ids =
      sim.StartShop(items, pictures, 8, latencyMs, connectLatencyMs, seed,
                    (dir.Path() / "marketsim.log").string());
  if (ids.empty()) return 1;

  char title[300];
  std::snprintf(title, sizeof title,
                "download window against vistrel-cli, %d items, W = %d: latency %d ms per request "
                "and %d ms per new connection, %d main + %d property + %d own description "
                "pictures, %d runs of each, medians",
                items, workers, latencyMs, connectLatencyMs, pictures, pictures, pictures, runs);
  TReport report(title);
  // The stand-in makes each picture shape once; a first download, not timed, lets it do so.
  {
    double ignored = 0;
    const std::filesystem::path home = dir.Path() / "warm-up";
    if (!PrepareHome(home, sim.Base()) || !RunCli(home, ids, workers, ignored)) {
      dir.Keep();
      return 1;
    }
    std::filesystem::remove_all(home);
  }
  std::vector<double> window, cli, worst, held, p99;
  for (int r = 0; r < runs; ++r) {
    const std::filesystem::path homeW = dir.Path() / ("window-" + std::to_string(r));
    const std::filesystem::path homeC = dir.Path() / ("cli-" + std::to_string(r));
    TWindowRun run;
    double cliSeconds = 0;
    if (!PrepareHome(homeW, sim.Base()) || !RunWindow(homeW, ids, workers, run) ||
        CompleteItems(homeW) != items || !PrepareHome(homeC, sim.Base()) ||
        !RunCli(homeC, ids, workers, cliSeconds) || CompleteItems(homeC) != items) {
      dir.Keep();
      std::fprintf(stderr, "run %d failed; the data folders are kept in %s\n", r,
                   dir.Path().c_str());
      return 1;
    }
    window.push_back(run.Seconds);
    cli.push_back(cliSeconds);
    worst.push_back(run.WorstStallMs);
    held.push_back(run.WorstHeldMs);
    std::printf("run %d: the longest event, %.1f ms: %s; the most processor time, %.1f ms: %s\n",
                r + 1, run.LongestEventMs, run.LongestEvent.c_str(), run.BusiestEventMs,
                run.BusiestEvent.c_str());
    p99.push_back(run.P99StallMs);
    std::filesystem::remove_all(homeW);
    std::filesystem::remove_all(homeC);
  }
  report.Line("download window, s", Median(window), "s", Median(cli), "s vistrel-cli");
  report.Line("main thread's longest stall, ms (worst run)", *std::max_element(worst.begin(), worst.end()),
              "ms", kProbeMs, "ms probe");
  const double worstHeld = *std::max_element(held.begin(), held.end());
  report.Line("  of it held by the program (less the wait for a processor), ms", worstHeld, "ms",
              kProbeMs, "ms probe");
  report.Info("main thread's 99th percentile gap, ms", Median(p99), "ms");
  report.Goal("the window takes at most 1.15 times the command line's time",
              Median(window) <= kGoalRatio * Median(cli));
  report.Goal("no stall of the main thread of 50 ms or more",
              *std::max_element(worst.begin(), worst.end()) < kGoalStallMs);
  report.Goal("the program holds its main thread less than 50 ms at a time", worstHeld < kGoalStallMs);
  return 0;
}
