// Start-up of the desktop program over a large store against an empty one: the time from
// starting `vistrel` until its main window is mapped on an X display of our own (Xvfb), the
// two stores taking turns; then a compaction forced by `vistrel-cli compact` on the large one.
#include <sys/select.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchCorpus.h"
#include "BenchStore.h"
#include "BenchTools.h"
#include "core/DataCompactor.h"
#include "core/MyComm.h"
#include "core/dmData.h"

// Last: Xlib defines macros (Success, None, Status) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace vistrel;
using namespace vistrel::bench;
namespace fs = std::filesystem;

namespace {

constexpr double kGoalAddedSeconds = 1.0;
constexpr double kWindowWaitSeconds = 120;

// A store of `items` generated items in `home` (kept from an earlier run when it has them);
// false when it could not be made.
bool MakeStore(const fs::path& home, const TCorpusOptions& corpus, int items, double& seconds) {
  TdmData data(home);
  if (!OpenStore(data, home)) return false;
  const int stored = StoredItems(data);
  seconds = 0;
  if (stored >= items) return true;
  const double start = WallSeconds();
  TStoreFiller filler(data, 0);
  const bool ok = FillFromCorpus(filler, corpus, stored, items);
  data.conData.Db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
  seconds = WallSeconds() - start;
  return ok;
}

// Watches the top-level windows of a display for the program's main window.
class TWindowWatch {
 public:
  explicit TWindowWatch(const std::string& display) {
    FDisplay = XOpenDisplay(display.c_str());
    if (!FDisplay) return;
    XSelectInput(FDisplay, DefaultRootWindow(FDisplay), SubstructureNotifyMask);
    FType = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE", False);
    FSplash = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    XSync(FDisplay, False);
  }
  ~TWindowWatch() {
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  bool Ok() const { return FDisplay != nullptr; }

  // Drops what earlier runs left.
  void Clear() {
    XSync(FDisplay, False);
    while (XPending(FDisplay) > 0) {
      XEvent e;
      XNextEvent(FDisplay, &e);
    }
  }

  // Waits until a window that is neither a pop-up nor the splash is mapped; false on time-out.
  bool WaitForMainWindow(double seconds) {
    const double end = WallSeconds() + seconds;
    for (;;) {
      while (XPending(FDisplay) > 0) {
        XEvent e;
        XNextEvent(FDisplay, &e);
        if (e.type == MapNotify && !e.xmap.override_redirect && !IsSplash(e.xmap.window))
          return true;
      }
      const double left = end - WallSeconds();
      if (left <= 0) return false;
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(FDisplay), &fds);
      timeval tv{static_cast<time_t>(left), static_cast<suseconds_t>((left - static_cast<long>(left)) * 1e6)};
      select(ConnectionNumber(FDisplay) + 1, &fds, nullptr, nullptr, &tv);
    }
  }

 private:
  bool IsSplash(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool splash = false;
    if (XGetWindowProperty(FDisplay, window, FType, 0, 16, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) splash = splash || atoms[i] == FSplash;
    }
    if (data) XFree(data);
    return splash;
  }

  Display* FDisplay = nullptr;
  Atom FType = None, FSplash = None;
};

// Seconds from starting the desktop program on the store in `home` until its main window is
// mapped; negative when it never came. The program is then ended.
double StartToMainWindow(const fs::path& home, TWindowWatch& watch, const std::string& log) {
  watch.Clear();
  TChild child;
  std::string error;
  // The program takes its home from VISTREL_HOME and its Data.db from the current folder.
  const double start = WallSeconds();
  if (!child.Start({"/bin/sh", "-c", "cd \"$1\" && VISTREL_HOME=\"$1\" exec \"$2\"", "sh",
                    home.string(), SiblingProgram("vistrel")},
                   {}, false, log, &error)) {
    std::fprintf(stderr, "cannot start vistrel: %s\n", error.c_str());
    return -1;
  }
  const bool shown = watch.WaitForMainWindow(kWindowWaitSeconds);
  const double seconds = WallSeconds() - start;
  child.Terminate();
  return shown ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  TCorpusOptions corpus;
  int items = 100000;
  int runs = 5;
  std::string folder, store;
  bool keep = false;
  CLI::App app("Start-up of the desktop program over a large store against an empty one");
  app.add_option("--items", items, "items in the large store")->check(CLI::Range(1, 10000000));
  AddCorpusOptions(app, corpus);
  app.add_option("--runs", runs, "starts on each store; medians are reported")
      ->check(CLI::Range(1, 100));
  app.add_option("--dir", folder, "folder for the stores (default: the temporary folder)");
  app.add_option("--store", store,
                 "the large store's folder, filled up to --items when it holds fewer and never "
                 "removed (vistrel-bench-itemgrid --store fills the same)");
  app.add_flag("--keep", keep, "keep the stores for a look");
  CLI11_PARSE(app, argc, argv);

  TBenchDir dir("vistrel-bench-startup", folder);
  if (keep) dir.Keep();
  const fs::path empty = dir.Path() / "empty";
  const fs::path large = store.empty() ? dir.Path() / "large" : fs::absolute(store);
  double fillSeconds = 0, unused = 0;
  if (!MakeStore(empty, corpus, 0, unused) || !MakeStore(large, corpus, items, fillSeconds)) {
    std::fprintf(stderr, "the stores could not be made\n");
    return 1;
  }

  // Our own display, so that nothing else maps windows while we watch.
  TChild xvfb;
  std::string error, display;
  if (!xvfb.Start({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                   "1600x1000x24"},
                  {}, true, {}, &error) ||
      !xvfb.ReadLine(display)) {
    std::fprintf(stderr, "cannot start Xvfb: %s\n", error.c_str());
    return 1;
  }
  display = ":" + display;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Closed before the display goes: Xlib ends the process when its server vanishes.
  auto watcher = std::make_unique<TWindowWatch>(display);
  TWindowWatch& watch = *watcher;
  if (!watch.Ok()) {
    std::fprintf(stderr, "cannot open the display %s\n", display.c_str());
    return 1;
  }

  char title[200];
  std::snprintf(title, sizeof title,
                "start of vistrel until its main window is mapped (Xvfb), %d items against "
                "none, %d starts each, medians",
                items, runs);
  TReport report(title);
  if (fillSeconds > 0) report.Info("filling the large store (not measured further), s",
                                   fillSeconds, "s");
  std::error_code ec;
  report.Info("size of the large store, MiB",
              static_cast<double>(fs::file_size(large / TdmData::kDataFileName, ec)) / 1048576,
              "MiB");

  // A first start of each makes what a first start makes (settings, folders).
  for (const fs::path& home : {empty, large})
    if (StartToMainWindow(home, watch, (home / "first.log").string()) < 0) {
      std::fprintf(stderr, "the main window did not show for %s\n", home.c_str());
      return 1;
    }
  std::vector<double> emptyStarts, largeStarts;
  for (int r = 0; r < runs; ++r) {
    for (const fs::path& home : {empty, large}) {
      const double s = StartToMainWindow(home, watch, (home / "start.log").string());
      if (s < 0) {
        std::fprintf(stderr, "the main window did not show for %s\n", home.c_str());
        return 1;
      }
      (home == empty ? emptyStarts : largeStarts).push_back(s);
    }
  }
  const double emptyMedian = Median(emptyStarts), largeMedian = Median(largeStarts);
  report.Line("start to main window, " + std::to_string(items) + " items, s", largeMedian, "s",
              emptyMedian, "s empty store");
  report.Line("added by the store, s", largeMedian - emptyMedian, "s", kGoalAddedSeconds, "s goal");

  // The compaction the start no longer makes, forced on request.
  TChildEnd compact = RunChild({SiblingProgram("vistrel-cli"), "--home", large.string(), "--data",
                                large.string(), "compact"},
                               {}, (large / "compact.log").string());
  if (compact.ExitCode != 0) {
    std::fprintf(stderr, "vistrel-cli compact failed, see %s\n",
                 (large / "compact.log").c_str());
    return 1;
  }
  report.Line("forced compaction of the large store, s", compact.Seconds, "s", largeMedian,
              "s a start");
  watcher.reset();
  xvfb.Terminate();
  report.Goal("a large store adds less than 1 s to the start",
              largeMedian - emptyMedian < kGoalAddedSeconds);
  return 0;
}
