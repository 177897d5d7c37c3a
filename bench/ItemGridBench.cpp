// The item manager over a large store: opening it and showing the first screen of rows, title
// searches through the title index against the plain LIKE scan in the same run, scrolling to
// the last row, and the heap the grid's model holds meanwhile (it must not hold every row).
#include <malloc.h>

#include <SQLiteCpp/Statement.h>
#include <QApplication>
#include <QCheckBox>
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
constexpr int kScanRows = 100;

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
  std::vector<long long> ids;
  pager.FetchIds(TItemGridModel::kFetchRows, ids);
  ids.resize(std::min(ids.size(), count));
  std::vector<TItemGridRow> rows;
  pager.ReadRows(ids, rows);
  if (late) pager.ReadLate(rows);
  return (WallSeconds() - start) * 1000;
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
    frm->resize(1280, 800);
    frm->show();
    frm->btnQ->click();
    (void)frm->grdData->grab();
    opens.push_back((WallSeconds() - start) * 1000);
  }
  TItemGridModel* model = frm->qryData;
  report.Info("open the manager, list every item, first screen, ms", Median(opens), "ms");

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

  // Scrolling to the last row of every item: the row numbers come as the view asks, and only
  // the pages in view keep their values.
  SearchToFirstScreen(*frm, {});
  double heapPeak = HeapMb();
  int heldPeak = model->HeldRows();
  const double start = WallSeconds();
  while (model->canFetchMore({})) {
    model->fetchMore({});
    frm->grdData->verticalScrollBar()->setValue(frm->grdData->verticalScrollBar()->maximum());
    heapPeak = std::max(heapPeak, HeapMb());
  }
  frm->grdData->scrollToBottom();
  (void)frm->grdData->grab();
  const double scrollMs = (WallSeconds() - start) * 1000;
  heapPeak = std::max(heapPeak, HeapMb());
  heldPeak = std::max(heldPeak, model->HeldRows());
  report.Info("scroll to the last row (" + std::to_string(model->rowCount()) + " rows), ms",
              scrollMs, "ms");

  // What a model holding every row would need: the same values of every row at once.
  TItemPager all(data, [] {
    std::vector<std::string> f;
    for (const auto& c : TItemGridModel::Columns()) f.emplace_back(c.Field);
    return f;
  }());
  all.Open({}, {});
  std::vector<long long> ids;
  while (all.FetchIds(100000, ids) > 0) {
  }
  const double heapRows = HeapMb();
  std::vector<TItemGridRow> rows;
  all.ReadRows(ids, rows);
  all.ReadLate(rows);
  const double everyRowMb = HeapMb() - heapRows;
  rows = {};
  report.Line("model heap at its peak (over the open window), MiB", heapPeak - heapBefore, "MiB",
              everyRowMb, "every row");
  report.Info("rows with values held at the peak", heldPeak, "rows");

  report.Goal("title search (three characters or more): first screen < 20 ms", searchesMet);
  report.Goal("the model never holds every row", heldPeak < stored || stored <= 600);
  frm.reset();
  return 0;
}
