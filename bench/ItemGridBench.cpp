// The item manager over a large store: opening it and showing the first screen of rows, title
// searches through the title index against the plain LIKE scan in the same run, Ctrl+End, a
// page of rows anywhere, a find that hits the last row, a sort, ticking every row, and the heap
// the grid's model holds meanwhile (it must not hold every row). Each beside a plain SELECT of
// the same rows.
#include <malloc.h>

#include <SQLiteCpp/Statement.h>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchCorpus.h"
#include "BenchStore.h"
#include "BenchTools.h"
#include "core/MyComm.h"
#include "core/dmData.h"
#include "gui/items/ItemGrid.h"
#include "gui/items/ItemGridModel.h"
#include "gui/items/frmItemMeg.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/Workbench.h"
#include "store/ItemPager.h"

using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr double kGoalFirstScreenMs = 20;
constexpr double kGoalPageMs = 50;
constexpr double kGoalHeldMs = 100;
constexpr int kScanRows = 100;
constexpr int kPageReadRows = 1000;
constexpr int kPriceColumn = 9;

// The manager stands alone: nothing it could ask of the program is measured.
class TNoWorkbench : public IWorkbench {
 public:
  bool CanEditItem() const override { return false; }
  bool EditItem(const QString&, const QString&) override { return false; }
  void ExportItems(std::vector<std::unique_ptr<TItemData>>) override {}
  void AddDownloadItem(const QString&) override {}
  void AddDownloadPage(const QString&) override {}
  void ShowStatus(const QString&) override {}
};

double HeapMb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// The manager's search with the title condition `text` (none when empty), until its first
// screen of rows is painted. Milliseconds.
double SearchToFirstScreen(TfrmItemMeg& frm, const QString& text) {
  const double start = WallSeconds();
  frm.chktitle->setChecked(!text.isEmpty());
  frm.edttitle->setText(text);
  frm.btnQ->click();
  (void)frm.grdData->grab();  // paints the rows in view, reading their values
  return (WallSeconds() - start) * 1000;
}

// The LIKE scan that the title index replaces: the first rows of the plain search, every
// column read as a grid shows it. Milliseconds, and how many rows match at most kScanRows.
double ScanFirstRows(TdmData& data, const std::string& like, int& rows) {
  const double start = WallSeconds();
  SQLite::Statement stmt(data.conData.Db(), "select * from tItem where 1=1 and title like :title");
  stmt.bind(":title", like);
  rows = 0;
  while (rows < kScanRows && stmt.executeStep()) {
    for (int c = 0; c < stmt.getColumnCount(); ++c) (void)stmt.getColumn(c).getString();
    ++rows;
  }
  return (WallSeconds() - start) * 1000;
}

// The store's part of a search: the first page of row numbers and the values of the first
// `count` rows; with `late`, their late columns too (long texts and what follows them), as the
// grid read its first screen before it left those for the cells shown. Milliseconds.
double PagerFirstRows(TItemPager& pager, const std::string& text, size_t count, bool late) {
  const double start = WallSeconds();
  TItemSearch search;
  search.ByTitle = !text.empty();
  search.Title = text;
  pager.Open(search, {});
  std::vector<long long> ids(pager.Ids().begin(),
                             pager.Ids().begin() + std::min(pager.Count(), count));
  std::vector<TItemGridRow> rows;
  pager.ReadRows(ids, rows);
  if (late) pager.ReadLate(rows);
  return (WallSeconds() - start) * 1000;
}

// Steps through every row of a plain SELECT, reading each column. Milliseconds.
double PlainSelect(TdmData& data, const std::string& sql, int* rows = nullptr) {
  const double start = WallSeconds();
  SQLite::Statement stmt(data.conData.Db(), sql);
  int n = 0;
  for (; stmt.executeStep(); ++n)
    for (int c = 0; c < stmt.getColumnCount(); ++c) (void)stmt.getColumn(c).getString();
  if (rows) *rows = n;
  return (WallSeconds() - start) * 1000;
}

void PressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(w, &press);
}

// The columns the grid shows, as a select list.
std::string GridColumns() {
  std::string list;
  for (const auto& c : TItemGridModel::Columns())
    if (*c.Field) list += std::string(list.empty() ? "" : ",") + "\"" + c.Field + "\"";
  return list;
}

int Matches(TdmData& data, const std::string& like) {
  // Counted by the scan: the index's own LIKE misses patterns shorter than three characters.
  SQLite::Statement stmt(data.conData.Db(), "select count(*) from tItem where title like ?");
  stmt.bind(1, like);
  stmt.executeStep();
  return stmt.getColumn(0).getInt();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  TCorpusOptions corpus;
  corpus.Items = 100000;
  int runs = 5;
  std::string folder, store;
  bool keep = false;
  std::string shots;
  CLI::App app("Item manager: first screen, title search, scrolling and memory");
  app.add_option("--items", corpus.Items, "items in the store")->check(CLI::Range(1, 10000000));
  AddCorpusOptions(app, corpus);
  app.add_option("--runs", runs, "searches of each pattern; medians are reported")
      ->check(CLI::Range(1, 100));
  app.add_option("--dir", folder, "folder for the store (default: the temporary folder)");
  app.add_option("--store", store,
                 "the store's folder, filled up to --items when it holds fewer and never removed "
                 "(vistrel-bench-startup --store fills the same)");
  app.add_flag("--keep", keep, "keep the store for a look");
  app.add_option("--shots", shots,
                 "folder for pictures of the window (1024x768) after each step, for a look");
  CLI11_PARSE(app, argc, argv);

  TBenchDir dir("vistrel-bench-itemgrid", folder);
  if (keep) dir.Keep();
  const std::filesystem::path home = store.empty() ? dir.Path() : std::filesystem::absolute(store);
  TdmData data(home);
  if (!OpenStore(data, home)) return 1;
  InitVistrelResources();

  int stored = StoredItems(data);
  double fillSeconds = 0;
  if (stored < corpus.Items) {
    TStoreFiller filler(data, 0);
    const double start = WallSeconds();
    if (!FillFromCorpus(filler, corpus, stored, corpus.Items)) {
      std::fprintf(stderr, "SaveItem failed at item %d\n", stored + filler.Saved());
      return 1;
    }
    fillSeconds = WallSeconds() - start;
    data.conData.Db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    stored = StoredItems(data);
  }

  char title[200];
  std::snprintf(title, sizeof title,
                "item manager over %d items (descriptions %d-%d KiB), %d runs, medians", stored,
                corpus.MinDescKb, corpus.MaxDescKb, runs);
  TReport report(title);
  if (fillSeconds > 0) report.Info("filling the store (not measured further), s", fillSeconds, "s");

  // Opening: the window made and shown, the search without conditions, the first screen drawn.
  const double heapBefore = HeapMb();
  std::vector<double> opens;
  TNoWorkbench shell;
  std::unique_ptr<TfrmItemMeg> frm;
  for (int r = 0; r < runs; ++r) {
    frm.reset();
    const double start = WallSeconds();
    frm = std::make_unique<TfrmItemMeg>(shell);
    frm->resize(shots.empty() ? QSize(1280, 800) : QSize(1024, 768));
    frm->show();
    frm->btnQ->click();
    (void)frm->grdData->grab();
    opens.push_back((WallSeconds() - start) * 1000);
  }
  TItemGridModel* model = frm->qryData;
  const auto shot = [&](const char* name) {
    if (!shots.empty())
      frm->grab().save(QString::fromStdString(shots + "/" + name + ".png"));
  };
  std::vector<double> openRefs;
  for (int r = 0; r < runs; ++r) openRefs.push_back(PlainSelect(data, "SELECT ItemID FROM tItem"));
  report.Line("open the manager, list every item, first screen, ms", Median(opens), "ms",
              Median(openRefs), "select ids");

  struct TPattern {
    const char* Name;
    const char* Text;
  } patterns[] = {{"common word", "连衣裙"},
                  {"rare pair of words", "韩版修身"},
                  {"no match", "没有这个宝贝"},
                  {"two characters (scan)", "修身"}};
  bool searchesMet = true;
  TItemPager pager(data, [] {
    std::vector<std::string> f;
    for (const auto& c : TItemGridModel::Columns()) f.emplace_back(c.Field);
    return f;
  }());
  for (const auto& p : patterns) {
    const std::string like = std::string("%") + p.Text + "%";
    std::vector<double> index, scan, store, whole;
    int scanRows = 0;
    for (int r = 0; r < runs; ++r) {
      index.push_back(SearchToFirstScreen(*frm, QString::fromUtf8(p.Text)));
      store.push_back(PagerFirstRows(pager, p.Text, TItemGridModel::kPageRows, false));
      whole.push_back(PagerFirstRows(pager, p.Text, kScanRows, true));
      scan.push_back(ScanFirstRows(data, like, scanRows));
    }
    const int matches = Matches(data, like);
    report.Line(std::string("title ") + p.Name + " (" + std::to_string(matches) +
                    " rows): first screen, ms",
                Median(index), "ms", Median(scan), "scan 100");
    report.Line("  the store's part: row numbers and a page of " +
                    std::to_string(TItemGridModel::kPageRows) + " rows, ms",
                Median(store), "ms", Median(whole), "100 whole");
    report.Line("  100 whole rows (the earlier store's part), ms", Median(whole), "ms",
                Median(scan), "scan 100");
    if (std::string(p.Text).size() >= 9)
      searchesMet = searchesMet && Median(index) < kGoalFirstScreenMs;
  }

  // Ctrl+End: the last row at once, against the plain select of the rows it shows.
  SearchToFirstScreen(*frm, {});
  TItemGrid* grid = frm->grdData;
  double heapPeak = HeapMb();
  int heldPeak = model->HeldRows();
  std::vector<double> ends, endRefs;
  for (int r = 0; r < runs; ++r) {
    PressKey(grid, Qt::Key_Home, Qt::ControlModifier);
    (void)grid->grab();
    double start = WallSeconds();
    PressKey(grid, Qt::Key_End, Qt::ControlModifier);
    (void)grid->grab();
    ends.push_back((WallSeconds() - start) * 1000);
    endRefs.push_back(PlainSelect(data, "SELECT " + GridColumns() +
                                            " FROM tItem ORDER BY ItemID DESC LIMIT " +
                                            std::to_string(TItemGridModel::kPageRows)));
    heapPeak = std::max(heapPeak, HeapMb());
    heldPeak = std::max(heldPeak, model->HeldRows());
  }
  const bool atEnd = grid->CurrentRow() == model->rowCount() - 1;
  shot("1-ctrl-end");
  report.Line("Ctrl+End to row " + std::to_string(grid->CurrentRow() + 1) + " of " +
                  std::to_string(model->rowCount()) + ", drawn, ms",
              Median(ends), "ms", Median(endRefs), "select 25");

  // A page of rows in the middle of the result, by the row numbers the search read, against
  // the same rows by LIMIT/OFFSET and by key after the row before them.
  std::vector<double> pages, offsets, keys;
  {
    TItemPager byNumbers(data, [] {
      std::vector<std::string> f;
      for (const auto& c : TItemGridModel::Columns()) f.emplace_back(c.Field);
      return f;
    }());
    byNumbers.Open({}, {});
    const size_t from = byNumbers.Count() / 2;
    for (int r = 0; r < runs; ++r) {
      const auto& all = byNumbers.Ids();
      std::vector<long long> ids(all.begin() + from,
                                 all.begin() + std::min(all.size(), from + kPageReadRows));
      std::vector<TItemGridRow> rows;
      const double start = WallSeconds();
      byNumbers.ReadRows(ids, rows);
      pages.push_back((WallSeconds() - start) * 1000);
      offsets.push_back(PlainSelect(data, "SELECT ItemID,num_iid,title,price FROM tItem ORDER BY "
                                          "ItemID LIMIT " + std::to_string(kPageReadRows) +
                                          " OFFSET " + std::to_string(from)));
      keys.push_back(PlainSelect(data, "SELECT ItemID,num_iid,title,price FROM tItem WHERE "
                                       "ItemID>" + std::to_string(byNumbers.IdAt(from ? from - 1 : 0)) +
                                       " ORDER BY ItemID LIMIT " + std::to_string(kPageReadRows)));
    }
  }
  report.Line("page of 1000 rows in the middle, by row numbers, ms", Median(pages), "ms",
              Median(offsets), "LIMIT/OFFSET");
  report.Line("  the same rows by key after the row before them, ms", Median(keys), "ms",
              Median(offsets), "LIMIT/OFFSET");

  // A find from the first row whose only match is the last row (its number), in slices
  // between events: the time to the answer against a plain select of every shown column, and
  // the longest the window waited for its events meanwhile.
  std::vector<double> finds, findRefs, helds;
  const QString lastNum = model->FullText(model->rowCount() - 1, "num_iid");
  bool findMet = true;
  for (int r = 0; r < runs; ++r) {
    PressKey(grid, Qt::Key_Home, Qt::ControlModifier);
    QEventLoop loop;
    QTimer probe;
    double lastTick = WallSeconds(), held = 0;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      held = std::max(held, (WallSeconds() - lastTick) * 1000);
      lastTick = WallSeconds();
    });
    bool found = false;
    QObject::connect(grid, &TItemGrid::FindEnded, &loop, [&](const QString&, bool f) {
      found = f;
      loop.quit();
    });
    const double start = WallSeconds();
    probe.start();
    grid->StartFind(lastNum);
    if (grid->Finding()) loop.exec();
    probe.stop();
    finds.push_back((WallSeconds() - start) * 1000);
    helds.push_back(held);
    findMet = findMet && found && grid->CurrentRow() == model->rowCount() - 1;
    findRefs.push_back(PlainSelect(data, "SELECT " + GridColumns() + " FROM tItem"));
  }
  shot("2-find");
  report.Line("find hitting the last row, ms", Median(finds), "ms", Median(findRefs),
              "select all");
  report.Info("  longest wait of the window for its events meanwhile, ms", Median(helds), "ms");

  // A sort by a title click (price, not indexed), against the plain select in that order.
  std::vector<double> sorts, sortRefs;
  for (int r = 0; r < runs; ++r) {
    double start = WallSeconds();
    Q_EMIT grid->horizontalHeader()->sectionClicked(kPriceColumn);
    (void)grid->grab();
    sorts.push_back((WallSeconds() - start) * 1000);
    sortRefs.push_back(
        PlainSelect(data, "SELECT ItemID FROM tItem ORDER BY price DESC, ItemID DESC"));
  }
  shot("3-sort");
  report.Line("sort by 宝贝价格 (not indexed), drawn, ms", Median(sorts), "ms", Median(sortRefs),
              "select ids");

  // Ticking every row (Ctrl+A) and keeping the ticks through a sort, against the plain select
  // of the row numbers.
  std::vector<double> ticks, tickSorts, tickRefs;
  bool ticksMet = true;
  for (int r = 0; r < runs; ++r) {
    grid->clearSelection();
    double start = WallSeconds();
    PressKey(grid, Qt::Key_A, Qt::ControlModifier);
    (void)grid->grab();
    ticks.push_back((WallSeconds() - start) * 1000);
    ticksMet = ticksMet && grid->TickedCount() == model->rowCount();
    start = WallSeconds();
    Q_EMIT grid->horizontalHeader()->sectionClicked(kPriceColumn);
    (void)grid->grab();
    tickSorts.push_back((WallSeconds() - start) * 1000);
    ticksMet = ticksMet && grid->TickedCount() == model->rowCount();
    tickRefs.push_back(PlainSelect(data, "SELECT ItemID FROM tItem"));
  }
  shot("4-tick-all");
  report.Line("tick all (Ctrl+A), " + std::to_string(grid->TickedCount()) + " rows, ms",
              Median(ticks), "ms", Median(tickRefs), "select ids");
  report.Line("  a sort keeping them, ms", Median(tickSorts), "ms", Median(sorts), "sort alone");
  heapPeak = std::max(heapPeak, HeapMb());
  heldPeak = std::max(heldPeak, model->HeldRows());

  // What a model holding every row would need: the same values of every row at once.
  TItemPager all(data, [] {
    std::vector<std::string> f;
    for (const auto& c : TItemGridModel::Columns()) f.emplace_back(c.Field);
    return f;
  }());
  all.Open({}, {});
  const double heapRows = HeapMb();
  std::vector<TItemGridRow> rows;
  all.ReadRows(all.Ids(), rows);
  all.ReadLate(rows);
  const double everyRowMb = HeapMb() - heapRows;
  rows = {};
  report.Line("model heap at its peak (over the open window), MiB", heapPeak - heapBefore, "MiB",
              everyRowMb, "every row");
  report.Info("rows with values held at the peak", heldPeak, "rows");

  report.Goal("title search (three characters or more): first screen < 20 ms", searchesMet);
  report.Goal("the model never holds every row", heldPeak < stored || stored <= 600);
  report.Goal("Ctrl+End reaches the last row at once", atEnd);
  report.Goal("a page of 1000 rows anywhere < 50 ms", Median(pages) < kGoalPageMs);
  report.Goal("find reaches the last row; the window waits < 100 ms for its events",
              findMet && Median(helds) < kGoalHeldMs);
  report.Goal("tick all ticks every row, kept through a sort", ticksMet);
  frm.reset();
  return 0;
}
