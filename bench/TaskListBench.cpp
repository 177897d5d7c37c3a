// A shop of 100,000 items in the download window: adding its tasks from a saved list and from
// the shop lookup's pick window, the window's memory over an empty one, a sort and the error
// filter, saving and opening the list, and how soon `vistrel-cli download --tasks` starts on
// it. Each figure stands beside the core's own part of the same work from the same run.
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "download/DownloadSession.h"
#include "download/TaskListFile.h"
#include "gui/download/frmAddLoad.h"
#include "gui/download/frmItemLoad.h"
#include "gui/widgets/Appearance.h"
#include "web/ItemUrlList.h"

using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr double kGoalAddSeconds = 2;
constexpr double kGoalMemoryMb = 150;
constexpr double kGoalSortMs = 200;
constexpr double kGoalSaveOpenSeconds = 1;
constexpr double kGoalCliStartSeconds = 1;

// Resident memory of this process, MiB (what the seller's system monitor shows).
double RssMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

double HeapMb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// A shop's items as its search pages give them: identifiers and titles of a typical length.
tItemUrlList ShopItems(int count) {
  tItemUrlList items;
  for (int i = 0; i < count; ++i)
    items.MyAdd({std::to_string(600000000000LL + i * 7LL),
                 "2026新款女装春秋季宽松显瘦百搭长袖连衣裙 第" + std::to_string(i) + "款"});
  return items;
}

// The same items as a saved list, every tenth one failed with a remark.
std::vector<TSavedTask> SavedTasks(const tItemUrlList& items) {
  std::vector<TSavedTask> tasks;
  tasks.reserve(items.Count());
  for (int i = 0; i < items.Count(); ++i) {
    TSavedTask t;
    t.Num_iid = items[i].ItemID;
    t.Title = items[i].Text;
    t.ItemTag = "20261217";
    if (i % 10 == 0) {
      t.GetSt = tItemCls::kFailed;
      t.Remark = "平台错误 27：Invalid session";
    }
    tasks.push_back(std::move(t));
  }
  return tasks;
}

// A window of its own, shown at a seller's size, its list drawn once.
std::unique_ptr<TfrmItemLoad> NewWindow() {
  auto w = std::make_unique<TfrmItemLoad>();
  w->resize(1024, 700);
  w->show();
  (void)w->lvLoadList->grab();
  return w;
}

double Ms(double since) { return (WallSeconds() - since) * 1000; }

// 打开 of `file` in `w`, until the list is drawn. Seconds.
double OpenList(TfrmItemLoad& w, const std::filesystem::path& file) {
  w.ChooseTaskFile = [file](bool) { return QString::fromStdString(file.string()); };
  const double start = WallSeconds();
  w.btnOpen->click();
  (void)w.lvLoadList->grab();
  return WallSeconds() - start;
}

// The pick window of a shop lookup holding `items`, ticked, then 确定 into `w`, until the list
// is drawn. Seconds, from the first page shown.
double PickIntoWindow(TfrmItemLoad& w, const tItemUrlList& items) {
  const double start = WallSeconds();
  auto* pick = new TfrmAddLoad(&w);
  pick->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(pick, &TfrmAddLoad::ItemsPicked, &w,
                   [&w](const tItemUrlList& picked) { w.Session().AddItems(picked); });
  pick->ShowItems(items);
  (void)pick->lvLoadList->grab();
  pick->btnPostClick();
  (void)w.lvLoadList->grab();
  return WallSeconds() - start;
}

// Time from the start of `vistrel-cli download --tasks` to its first line ("下载 N 个宝贝"),
// when its workers are about to start. Seconds; negative when it never said it.
double CliStart(const std::filesystem::path& home, const std::filesystem::path& file) {
  TChild cli;
  std::string error;
  const double start = WallSeconds();
  if (!cli.Start({SiblingProgram("vistrel-cli"), "--home", home.string(), "--data", home.string(),
                  "download", "--tasks", file.string(), "--threads", "1"},
                 {}, true, {}, &error)) {
    std::fprintf(stderr, "vistrel-cli: %s\n", error.c_str());
    return -1;
  }
  std::string line;
  while (cli.ReadLine(line))
    if (line.rfind("下载 ", 0) == 0) {
      const double seconds = WallSeconds() - start;
      cli.Terminate();
      return seconds;
    }
  cli.Wait();
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  int count = 100000;
  int runs = 3;
  std::string folder;
  CLI::App app("Download window: a task list of a large shop");
  app.add_option("--tasks", count, "tasks of the shop")->check(CLI::Range(1, 1000000));
  app.add_option("--runs", runs, "runs of each step; medians are reported")->check(CLI::Range(1, 20));
  app.add_option("--dir", folder, "folder for the lists (default: the temporary folder)");
  CLI11_PARSE(app, argc, argv);
  InitVistrelResources();

  TBenchDir dir("vistrel-bench-tasklist", folder);
  const std::filesystem::path listFile = dir.Path() / "tasks.json";
  const tItemUrlList items = ShopItems(count);
  const std::vector<TSavedTask> saved = SavedTasks(items);

  char title[120];
  std::snprintf(title, sizeof title, "download window over %d tasks, %d runs, medians", count,
                runs);
  TReport report(title);

  // The core alone: the session's part of adding and the list file's part of saving/reading.
  std::vector<double> coreAdd, coreSave, coreRead;
  for (int r = 0; r < runs; ++r) {
    TDownloadSession session;
    double start = WallSeconds();
    session.AddSavedTasks(saved);
    coreAdd.push_back(Ms(start));
    start = WallSeconds();
    std::string error;
    if (!SaveTaskList(listFile, session.Tasks(), &error)) {
      std::fprintf(stderr, "save: %s\n", error.c_str());
      return 1;
    }
    coreSave.push_back(Ms(start));
    std::vector<TSavedTask> read;
    start = WallSeconds();
    if (!ReadTaskList(listFile, read, &error)) {
      std::fprintf(stderr, "read: %s\n", error.c_str());
      return 1;
    }
    coreRead.push_back(Ms(start));
  }

  // The window: opening the list, memory, sort, filter, save.
  std::vector<double> opens, picks, sorts, filters, saves;
  double emptyRss = 0, fullRss = 0, emptyHeap = 0, fullHeap = 0;
  for (int r = 0; r < runs; ++r) {
    malloc_trim(0);
    const double rss0 = RssMb(), heap0 = HeapMb();
    auto w = NewWindow();
    const double rss1 = RssMb(), heap1 = HeapMb();
    opens.push_back(OpenList(*w, listFile));
    if (w->Session().Tasks().Count() != count) {
      std::fprintf(stderr, "the window listed %d tasks of %d\n", w->Session().Tasks().Count(),
                   count);
      return 1;
    }
    if (r == 0) {
      emptyRss = rss1 - rss0;
      emptyHeap = heap1 - heap0;
      fullRss = RssMb() - rss0;
      fullHeap = HeapMb() - heap0;
    }
    double start = WallSeconds();
    w->lvLoadList->sortByColumn(1, Qt::DescendingOrder);
    (void)w->lvLoadList->grab();
    sorts.push_back(Ms(start));
    start = WallSeconds();
    w->chkOnlyErr->setChecked(true);
    (void)w->lvLoadList->grab();
    w->chkOnlyErr->setChecked(false);
    (void)w->lvLoadList->grab();
    filters.push_back(Ms(start) / 2);
    const std::filesystem::path savedFile = dir.Path() / "saved.json";
    w->ChooseTaskFile = [savedFile](bool) { return QString::fromStdString(savedFile.string()); };
    start = WallSeconds();
    w->btnSave->click();
    saves.push_back(Ms(start));
    w.reset();

    auto shop = NewWindow();
    picks.push_back(PickIntoWindow(*shop, items));
    if (shop->Session().Tasks().Count() != count) {
      std::fprintf(stderr, "the pick window added %d tasks of %d\n",
                   shop->Session().Tasks().Count(), count);
      return 1;
    }
  }

  const double open = Median(opens), pick = Median(picks);
  report.Line("open of the saved list, window, s", open, "s", Median(coreRead) / 1000 + Median(coreAdd) / 1000,
              "s read+add");
  report.Line("shop lookup's pick window to tasks, s", pick, "s", Median(coreAdd) / 1000, "s add");
  report.Line("window memory over an empty one (RSS), MiB", fullRss - emptyRss, "MiB", emptyRss,
              "MiB empty");
  report.Info("window heap over an empty one, MiB", fullHeap - emptyHeap, "MiB");
  report.Line("sort by a column, ms", Median(sorts), "ms", Median(coreAdd), "ms add");
  report.Line("error filter on (and off), ms", Median(filters), "ms", Median(coreAdd), "ms add");
  report.Line("save of the list, window, s", Median(saves) / 1000, "s", Median(coreSave) / 1000,
              "s file");
  const double cli = CliStart(dir.Path(), listFile);
  report.Line("vistrel-cli download --tasks to its start, s", cli, "s",
              Median(coreRead) / 1000 + Median(coreAdd) / 1000, "s read+add");

  report.Goal("adding the tasks (open or pick) under 2 s",
                     open < kGoalAddSeconds && pick < kGoalAddSeconds);
  report.Goal("window memory under 150 MiB over an empty one",
                     fullRss - emptyRss < kGoalMemoryMb);
  report.Goal("sort and error filter under 200 ms",
                     Median(sorts) < kGoalSortMs && Median(filters) < kGoalSortMs);
  report.Goal("save and open under 1 s each",
                     Median(saves) / 1000 < kGoalSaveOpenSeconds && open < kGoalSaveOpenSeconds);
  report.Goal("vistrel-cli download --tasks starts within 1 s",
                     cli >= 0 && cli < kGoalCliStartSeconds);
  return 0;
}
