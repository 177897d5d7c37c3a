// The item store: SaveItem of generated items with their picture rows, against the same rows
// written by plain cached statements; then a title search with LIKE over a large store, as
// the item manager runs it: time to the first 100 rows, against reading every matching row.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchCorpus.h"
#include "BenchStore.h"
#include "BenchTools.h"
#include "core/Connection.h"
#include "core/MyComm.h"
#include "core/Query.h"
#include "core/Schema.h"
#include "core/dmData.h"

using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr double kGoalSavesPerSecond = 2000;
constexpr double kGoalFirstRowsMs = 100;
constexpr int kFirstRows = 100;

// The item manager's search text with a title condition (the pattern bound, not quoted in).
constexpr const char* kSearchSql = "select * from tItem where 1=1  and title like :title";

// The same rows as the store holds them, copied into an empty database of the same schema by
// one cached statement per table, one transaction per item: what SQLite itself needs. Answers
// items per CPU second and per wall-clock second.
std::pair<double, double> RawSavesPerSecond(SQLite::Database& from, const std::string& file) {
  TConnection target;
  target.Open(file);
  EnsureSchema(target);
  SQLite::Database& to = target.Db();
  SQLite::Statement items(from, "SELECT * FROM tItem ORDER BY ItemID");
  SQLite::Statement pictures(from, "SELECT * FROM tImgInfo WHERE ItemID=? ORDER BY rowid");
  auto marks = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += i ? ",?" : "?";
    return text;
  };
  const int itemColumns = items.getColumnCount();
  SQLite::Statement insertItem(to, "INSERT INTO tItem VALUES(" + marks(itemColumns) + ")");
  SQLite::Statement insertPicture(
      to, "INSERT INTO tImgInfo VALUES(" + marks(pictures.getColumnCount()) + ")");
  auto copyRow = [](SQLite::Statement& source, SQLite::Statement& insert) {
    for (int c = 0; c < source.getColumnCount(); ++c) {
      SQLite::Column v = source.getColumn(c);
      if (v.isInteger())
        insert.bind(c + 1, v.getInt64());
      else if (v.isFloat())
        insert.bind(c + 1, v.getDouble());
      else if (v.isNull())
        insert.bind(c + 1);
      else
        insert.bind(c + 1, v.getString());
    }
    insert.exec();
    insert.reset();
  };
  double seconds = 0, cpuSeconds = 0;
  int count = 0;
  while (items.executeStep()) {
    pictures.bind(1, items.getColumn(0).getInt64());
    double start = WallSeconds(), cpu = ProcessCpuSeconds();
    to.exec("BEGIN");
    copyRow(items, insertItem);
    while (pictures.executeStep()) copyRow(pictures, insertPicture);
    to.exec("COMMIT");
    seconds += WallSeconds() - start;
    cpuSeconds += ProcessCpuSeconds() - cpu;
    pictures.reset();
    ++count;
  }
  return {count / std::max(cpuSeconds, 1e-9), count / std::max(seconds, 1e-9)};
}

struct TSearchTimes {
  double FirstRowsMs = 0;  // until the first 100 rows (or every row, when fewer match)
  double AllRowsMs = 0;    // the static cursor: every matching row read into memory
  int Rows = 0;
};

TSearchTimes Search(TdmData& data, const std::string& pattern, int runs) {
  std::vector<double> first, all;
  TSearchTimes times;
  for (int r = 0; r < runs; ++r) {
    double start = WallSeconds();
    SQLite::Statement stmt(data.conData.Db(), kSearchSql);
    stmt.bind(":title", pattern);
    int rows = 0;
    while (rows < kFirstRows && stmt.executeStep()) {
      // Read the row as a grid would show it.
      for (int c = 0; c < stmt.getColumnCount(); ++c) (void)stmt.getColumn(c).getString();
      ++rows;
    }
    first.push_back((WallSeconds() - start) * 1000);

    TQuery query(data.conData);
    start = WallSeconds();
    query.SetSql(kSearchSql);
    query.SetParam("title", pattern);
    query.Open();
    all.push_back((WallSeconds() - start) * 1000);
    times.Rows = query.RecordCount();
  }
  times.FirstRowsMs = Median(first);
  times.AllRowsMs = Median(all);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  TCorpusOptions corpus;
  corpus.Items = 10000;
  int searchItems = 100000;
  int runs = 5;
  std::string folder;
  CLI::App app("Item store: saves and title search");
  app.add_option("--items", corpus.Items, "items saved and timed")->check(CLI::Range(1, 1000000));
  app.add_option("--search-items", searchItems, "items in the store that is searched")
      ->check(CLI::Range(1, 10000000));
  AddCorpusOptions(app, corpus);
  app.add_option("--runs", runs, "searches of each pattern; medians are reported")
      ->check(CLI::Range(1, 100));
  app.add_option("--dir", folder, "folder for the databases (default: the temporary folder)");
  bool keep = false;
  app.add_flag("--keep", keep, "keep the databases");
  CLI11_PARSE(app, argc, argv);
  searchItems = std::max(searchItems, corpus.Items);

  TBenchDir dir("vistrel-bench-store", folder);
  if (keep) dir.Keep();
  TdmData data(dir.Path());
  if (!OpenStore(data, dir.Path())) return 1;

  char title[200];
  std::snprintf(title, sizeof title,
                "item store: SaveItem of %d items (descriptions %d-%d KiB, %d main pictures), "
                "title search over %d items, %d runs",
                corpus.Items, corpus.MinDescKb, corpus.MaxDescKb, corpus.Pictures, searchItems,
                runs);
  TReport report(title);

  TStoreFiller filler(data, 0);
  if (!FillFromCorpus(filler, corpus, 0, corpus.Items)) {
    std::fprintf(stderr, "SaveItem failed at item %d\n", filler.Saved());
    return 1;
  }
  // The machine is shared: CPU time says what the cores do, the connection's background copies
  // of its log included; wall time adds the waits for the disk and for the other work on the
  // machine.
  double saves = filler.Saved() / std::max(filler.SaveCpuSeconds(), 1e-9);
  double savesWall = filler.Saved() / std::max(filler.SaveSeconds(), 1e-9);
  auto [raw, rawWall] = RawSavesPerSecond(data.conData.Db(), (dir.Path() / "Raw.db").string());
  report.Line("SaveItem with picture rows, items per CPU second", saves, "items/s",
              kGoalSavesPerSecond, "goal");
  report.Line("  the same by the wall clock", savesWall, "items/s", kGoalSavesPerSecond, "goal");
  report.Line("same rows by cached statements, items per CPU s", raw, "items/s", saves, "SaveItem");
  report.Line("  the same by the wall clock", rawWall, "items/s", savesWall, "SaveItem");

  if (!FillFromCorpus(filler, corpus, corpus.Items, searchItems)) {
    std::fprintf(stderr, "SaveItem failed at item %d\n", filler.Saved());
    return 1;
  }
  report.Info("SaveItem over the whole fill, items per CPU second",
              filler.Saved() / std::max(filler.SaveCpuSeconds(), 1e-9), "items/s");
  // As the program finds the file after its next start.
  data.conData.Db().exec("PRAGMA wal_checkpoint(TRUNCATE)");

  struct TPattern {
    const char* Name;
    const char* Like;
  } patterns[] = {{"common word", "%连衣裙%"},
                  {"rare pair of words", "%韩版修身%"},
                  {"no match (whole table)", "%没有这个宝贝%"}};
  bool met = true;
  for (const auto& p : patterns) {
    TSearchTimes t = Search(data, p.Like, runs);
    std::string name = std::string("title like, ") + p.Name + ": first " +
                       std::to_string(kFirstRows) + " rows, ms";
    report.Line(name, t.FirstRowsMs, "ms", kGoalFirstRowsMs, "goal");
    report.Line("  every matching row (" + std::to_string(t.Rows) + ") into a TQuery, ms",
                t.AllRowsMs, "ms", t.FirstRowsMs, "first 100");
    if (t.Rows >= kFirstRows) met = met && t.FirstRowsMs < kGoalFirstRowsMs;
  }
  report.Goal("SaveItem >= 2000 items/s", saves >= kGoalSavesPerSecond);
  report.Goal("first 100 rows < 100 ms (patterns with 100 rows or more)", met);
  return 0;
}
