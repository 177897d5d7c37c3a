/*
 * Serves the item grid a window at a time. The constructor turns a fixed column list into three
 * statements over kBatch named parameters, :i0 to :i49: one for a batch's rows, one for their late
 * columns and one for a text search. Open runs the search once and keeps the whole result's
 * ItemIDs in FIds in the chosen order. ReadRows and ReadLate then read rows by their numbers, and
 * FindText searches a stretch of FIds, each in batches of 50 with unused parameters padded with
 * -1. FRows maps an ItemID back to its position; RowOf builds it on first use and Remove drops it.
 */
#include "store/ItemPager.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "core/Query.h"
#include "core/dmData.h"
#include "store/ItemColumns.h"
#include "store/ItemHistory.h"

namespace vistrel {
namespace {

// Rows read by one statement: a fixed number of parameters keeps one prepared text.
constexpr size_t kBatch = 50;

// An empty column name means ordering by row number.
bool ByItemID(const TItemOrder& order) { return order.Column.empty() || order.Column == "ItemID"; }

// Gives ":i0,:i1,...,:i49", the same text for every batch.
std::string InList() {
  std::string in;
  for (size_t i = 0; i < kBatch; ++i) in += (i ? ",:i" : ":i") + std::to_string(i);
  return in;
}

// The column's text as the grid shows it; empty for a column shown as a check box or not
// stored.
std::string ShownText(const std::string& name) {
  // A name tItem lacks has no shown text and so is not searched.
  const TItemColumn* c = FindItemColumn(name);
  if (!c) return {};
  const std::string column = "t.\"" + name + "\"";
  switch (c->Kind) {
    case TItemColumnKind::YesNo:
    case TItemColumnKind::AutoNumber:
      return {};
    // Money is searched as two decimals, so 3.5 becomes "3.50". A real number is searched with up
    // to 15 significant digits, and a long text only in its first kMemoPreview characters, as the
    // row holds it. Other kinds compare the stored value itself.
    case TItemColumnKind::Money:
      return "printf('%.2f', " + column + ")";
    case TItemColumnKind::Real:
      return "printf('%.15g', " + column + ")";
    case TItemColumnKind::Memo:
      return "substr(" + column + ", 1, " + std::to_string(TItemPager::kMemoPreview) + ")";
    default:
      return column;
  }
}

// `text` as a LIKE pattern that matches it anywhere, its own wildcards taken literally.
std::string ContainsPattern(const std::string& text) {
  // Each %, _ and backslash gets a backslash, which the find statement's ESCAPE '\' takes
  // literally: "5%_off" becomes "%5\%\_off%".
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace

TItemPager::TItemPager(TdmData& data, std::vector<std::string> columns)
    : FData(data), FColumns(std::move(columns)) {
  // tItem stores its columns in ItemColumns() order, and every long text but seller_cids (a
  // short list of numbers) from the description on.
  const TItemColumn* description = FindItemColumn("description");
  // `select` gives every column, with a late one as NULL. `late` gives only the late ones, in the
  // same relative order that ReadLateBatch counts through. `shown` ORs together the LIKE test of
  // every searchable column.
  std::string select = "SELECT t.ItemID", late = "SELECT t.ItemID", shown;
  for (const std::string& name : FColumns) {
    const TItemColumn* c = FindItemColumn(name);
    // Relies on FindItemColumn returning entries of the one ItemColumns() vector, so pointer order
    // is table order. A name tItem lacks is not late and reads as NULL.
    FLate.push_back(c && c >= description);
    std::string value = "NULL";
    if (c && c->Kind == TItemColumnKind::Memo)
      value = "substr(t.\"" + name + "\", 1, " + std::to_string(kMemoPreview) + ")";
    else if (c)
      value = "t.\"" + name + "\"";
    if (FLate.back()) {
      late += ", " + value;
      value = "NULL";
    }
    select += ", " + value;
    const std::string text = ShownText(name);
    if (!text.empty()) shown += (shown.empty() ? "" : " OR ") + text + " LIKE :text ESCAPE '\\'";
  }
  const std::string in = InList();
  // The extra last column is the file name of the item's first main picture (ImgType 0, lowest
  // position), or NULL when it has none.
  FRowSql = select +
            ", (SELECT p.FileName FROM tImgInfo p WHERE p.num_iid=t.num_iid AND p.ImgType=0 "
            "ORDER BY p.position LIMIT 1) FROM tItem t WHERE t.ItemID IN (" +
            in + ")";
  // With no late column, FLateSql stays empty and rows are marked read as soon as they are read.
  if (std::find(FLate.begin(), FLate.end(), true) != FLate.end())
    FLateSql = late + " FROM tItem t WHERE t.ItemID IN (" + in + ")";
  if (!shown.empty())
    FFindSql = "SELECT t.ItemID FROM tItem t WHERE t.ItemID IN (" + in + ") AND (" + shown + ")";
}

bool TItemPager::Open(const TItemSearch& search, const TItemOrder& order) {
  FLastError.clear();
  FIds.clear();
  FRows.clear();
  // Checked before any reading, so only a column tItem has is written into the ORDER BY text. The
  // old rows are already cleared, so a failed Open leaves an empty result.
  if (!ByItemID(order) && !FindItemColumn(order.Column)) {
    FLastError = "no such column: " + order.Column;
    return false;
  }
  FOrder = order;
  FSql = ItemSearchSql(search);
  try {
    return ReadIds();
  } catch (const std::exception& e) {
    FLastError = e.what();
    FIds.clear();
    return false;
  }
}

bool TItemPager::ReadIds() {
  const char* dir = FOrder.Descending ? " DESC" : "";
  // By ItemID the numbers come from whichever index covers them, and are sorted here: an
  // ORDER BY ItemID would walk the table's own pages, thousands of times more of them.
  const bool byId = ByItemID(FOrder);
  // When the search offers an index source, its f.rowid values are taken as the ItemIDs.
  std::string sql = byId && !FSql.IndexFrom.empty() ? "SELECT f.rowid" + FSql.IndexFrom
                                                     : "SELECT t.ItemID" + FSql.From;
  // Putting ItemID after the order column, in the same direction, gives rows with equal values a
  // fixed order.
  if (!byId)
    sql += " ORDER BY t.\"" + FOrder.Column + "\"" + dir + ", t.ItemID" + dir;
  SQLite::Statement q(FData.conData.Db(), sql);
  // Every search parameter is bound by name, as text.
  for (const auto& [name, value] : FSql.Params) q.bind(":" + name, value.AsString());
  while (q.executeStep()) FIds.push_back(q.getColumn(0).getInt64());
  if (byId) {
    if (FOrder.Descending)
      std::sort(FIds.begin(), FIds.end(), std::greater<>());
    else
      std::sort(FIds.begin(), FIds.end());
  }
  return true;
}

long long TItemPager::RowOf(long long itemId) const {
  // Built from FIds on first use; an item listed twice keeps its first row.
  if (FRows.empty() && !FIds.empty()) {
    FRows.reserve(FIds.size());
    for (size_t r = 0; r < FIds.size(); ++r) FRows.emplace(FIds[r], static_cast<long long>(r));
  }
  auto it = FRows.find(itemId);
  return it == FRows.end() ? -1 : it->second;
}

void TItemPager::Remove(const std::unordered_set<long long>& itemIds) {
  if (itemIds.empty()) return;
  std::erase_if(FIds, [&](long long id) { return itemIds.count(id) > 0; });
  // Positions after a removed row shift, so the map is rebuilt on the next RowOf.
  FRows.clear();
}

long long TItemPager::FindText(const std::string& text, size_t from, size_t to) {
  FLastError.clear();
  // A `to` past the end is cut to Count(). An empty text, no searchable column or an empty range
  // answers -1 with no error.
  to = std::min(to, FIds.size());
  if (text.empty() || FFindSql.empty() || from >= to) return -1;
  try {
    TQuery q(FData.conData);
    q.SetSql(FFindSql);
    q.SetParam("text", ContainsPattern(text));
    // A search from 0 to 120 runs three batches: rows 0-49, 50-99 and 100-119, the last with 20
    // numbers and 30 slots of -1.
    for (size_t first = from; first < to; first += kBatch) {
      const size_t count = std::min(kBatch, to - first);
      for (size_t i = 0; i < kBatch; ++i)
        q.SetParam("i" + std::to_string(i), i < count ? FIds[first + i] : -1);
      q.Open();
      if (q.IsEmpty()) continue;
      // The statement returns matches in no set order, so they are gathered and then checked in
      // FIds order to find the earliest row. The answer is a position in the result, not an
      // ItemID.
      std::unordered_set<long long> found;
      for (; !q.Eof(); q.Next()) found.insert(q.Value(0).AsInt64());
      for (size_t i = 0; i < count; ++i)
        if (found.count(FIds[first + i])) return static_cast<long long>(first + i);
    }
    return -1;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

bool TItemPager::ReadRows(const std::vector<long long>& ids, std::vector<TItemGridRow>& rows) {
  rows.clear();
  FLastError.clear();
  try {
    for (size_t i = 0; i < ids.size(); i += kBatch)
      if (!ReadBatch(ids.data() + i, std::min(kBatch, ids.size() - i), rows)) return false;
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
    rows.clear();
    return false;
  }
}

bool TItemPager::ReadBatch(const long long* ids, size_t count, std::vector<TItemGridRow>& rows) {
  TQuery q(FData.conData);
  q.SetSql(FRowSql);
  for (size_t i = 0; i < kBatch; ++i) q.SetParam("i" + std::to_string(i), i < count ? ids[i] : -1);
  q.Open();
  std::unordered_map<long long, TItemGridRow> found;
  // Column 0 is ItemID and columns 1..N are the pager's columns, so the picture is column N+1.
  const int pictureColumn = static_cast<int>(FColumns.size()) + 1;
  for (; !q.Eof(); q.Next()) {
    TItemGridRow row;
    row.ItemID = q.Value(0).AsInt64();
    row.Values.reserve(FColumns.size());
    for (size_t c = 0; c < FColumns.size(); ++c) row.Values.push_back(q.Value(int(c) + 1));
    row.Picture = q.Value(pictureColumn).AsString();
    // With nothing to read late, the row is already complete.
    row.LateRead = FLateSql.empty();
    found.emplace(row.ItemID, std::move(row));
  }
  // The batch's newest changes in one look-up, not one per row.
  TItemHistory history(FData);
  std::unordered_map<long long, TItemChange> changes;
  // A failed look-up is thrown so that ReadRows reports it like a failed read.
  if (!history.LastChangesOf(std::vector<long long>(ids, ids + count), changes))
    throw std::runtime_error(history.LastError());
  for (const auto& [itemId, change] : changes) {
    auto it = found.find(itemId);
    if (it != found.end()) it->second.LastChange = ChangeSummary(change);
  }
  // The output follows `ids`; numbers with no stored row are skipped.
  for (size_t i = 0; i < count; ++i) {
    auto it = found.find(ids[i]);
    if (it != found.end()) rows.push_back(std::move(it->second));
  }
  return true;
}

bool TItemPager::ReadLate(std::vector<TItemGridRow>& rows) {
  FLastError.clear();
  std::vector<TItemGridRow*> pending;
  for (TItemGridRow& row : rows)
    if (!row.LateRead) pending.push_back(&row);
  for (TItemGridRow* row : pending) row->LateRead = true;  // a failed read is not retried
  try {
    for (size_t i = 0; i < pending.size(); i += kBatch)
      ReadLateBatch(pending.data() + i, std::min(kBatch, pending.size() - i));
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
}

void TItemPager::ReadLateBatch(TItemGridRow* const* rows, size_t count) {
  TQuery q(FData.conData);
  q.SetSql(FLateSql);
  for (size_t i = 0; i < kBatch; ++i)
    q.SetParam("i" + std::to_string(i), i < count ? rows[i]->ItemID : -1);
  q.Open();
  std::unordered_map<long long, TItemGridRow*> byId;
  // Only rows with a full Values list are filled, so Values[c] is always in range.
  for (size_t i = 0; i < count; ++i)
    if (rows[i]->Values.size() == FColumns.size()) byId.emplace(rows[i]->ItemID, rows[i]);
  for (; !q.Eof(); q.Next()) {
    auto it = byId.find(q.Value(0).AsInt64());
    if (it == byId.end()) continue;
    // Late values start at column 1, after ItemID, and advance only at a late column, matching the
    // order of FLateSql.
    int k = 1;
    for (size_t c = 0; c < FColumns.size(); ++c)
      if (FLate[c]) it->second->Values[c] = q.Value(k++);
  }
}

}  // namespace vistrel
