#include "store/ItemPager.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "core/Query.h"
#include "core/dmData.h"
#include "store/ItemColumns.h"

namespace vistrel {
namespace {

// Rows read by one statement: a fixed number of parameters keeps one prepared text.
constexpr size_t kBatch = 50;

bool ByItemID(const TItemOrder& order) { return order.Column.empty() || order.Column == "ItemID"; }

void Bind(TQuery& q, const TItemSearchSql& sql) {
  for (const auto& [name, value] : sql.Params) q.SetParam(name, value);
}

}  // namespace

TItemPager::TItemPager(TdmData& data, std::vector<std::string> columns)
    : FData(data), FColumns(std::move(columns)) {
  // tItem stores its columns in ItemColumns() order, and every long text but seller_cids (a
  // short list of numbers) from the description on.
  const TItemColumn* description = FindItemColumn("description");
  std::string select = "SELECT t.ItemID", late = "SELECT t.ItemID";
  for (const std::string& name : FColumns) {
    const TItemColumn* c = FindItemColumn(name);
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
  }
  std::string in;
  for (size_t i = 0; i < kBatch; ++i) in += (i ? ",:i" : ":i") + std::to_string(i);
  FRowSql = select +
            ", (SELECT p.FileName FROM tImgInfo p WHERE p.num_iid=t.num_iid AND p.ImgType=0 "
            "ORDER BY p.position LIMIT 1) FROM tItem t WHERE t.ItemID IN (" +
            in + ")";
  if (std::find(FLate.begin(), FLate.end(), true) != FLate.end())
    FLateSql = late + " FROM tItem t WHERE t.ItemID IN (" + in + ")";
}

bool TItemPager::Open(const TItemSearch& search, const TItemOrder& order) {
  FLastError.clear();
  FSorted.clear();
  FNext = 0;
  FSortedRead = false;
  FAtEnd = false;
  if (!ByItemID(order) && !FindItemColumn(order.Column)) {
    FLastError = "no such column: " + order.Column;
    FAtEnd = true;
    return false;
  }
  FOrder = order;
  FSql = ItemSearchSql(search);
  FLastKey = order.Descending ? LLONG_MAX : LLONG_MIN;
  return true;
}

int TItemPager::FetchIds(int count, std::vector<long long>& ids) {
  if (FAtEnd || count <= 0) return 0;
  FLastError.clear();
  try {
    return ByItemID(FOrder) ? FetchByKey(count, ids) : FetchSorted(count, ids);
  } catch (const std::exception& e) {
    FLastError = e.what();
    FAtEnd = true;
    return 0;
  }
}

int TItemPager::FetchByKey(int count, std::vector<long long>& ids) {
  // A page starts after the last key handed out, so it costs the same wherever it lies.
  const std::string& key = FSql.KeyColumn;
  const char* dir = FOrder.Descending ? " DESC" : "";
  TQuery q(FData.conData);
  q.SetSql("SELECT " + key + FSql.From + " AND " + key + (FOrder.Descending ? "<" : ">") +
           ":after ORDER BY " + key + dir + " LIMIT :n");
  Bind(q, FSql);
  q.SetParam("after", FLastKey);
  q.SetParam("n", count);
  q.Open();
  int added = 0;
  for (; !q.Eof(); q.Next(), ++added) {
    FLastKey = q.Value(0).AsInt64();
    ids.push_back(FLastKey);
  }
  if (added < count) FAtEnd = true;
  return added;
}

int TItemPager::FetchSorted(int count, std::vector<long long>& ids) {
  if (!FSortedRead) {
    const char* dir = FOrder.Descending ? " DESC" : "";
    TQuery q(FData.conData);
    q.SetSql("SELECT t.ItemID" + FSql.From + " ORDER BY t.\"" + FOrder.Column + "\"" + dir +
             ", t.ItemID" + dir);
    Bind(q, FSql);
    q.Open();
    FSorted.reserve(q.RecordCount());
    for (; !q.Eof(); q.Next()) FSorted.push_back(q.Value(0).AsInt64());
    FSortedRead = true;
  }
  const size_t n = std::min(FSorted.size() - FNext, static_cast<size_t>(count));
  ids.insert(ids.end(), FSorted.begin() + FNext, FSorted.begin() + FNext + n);
  FNext += n;
  if (FNext >= FSorted.size()) {
    FAtEnd = true;
    FSorted = {};
  }
  return static_cast<int>(n);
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
  const int pictureColumn = static_cast<int>(FColumns.size()) + 1;
  for (; !q.Eof(); q.Next()) {
    TItemGridRow row;
    row.ItemID = q.Value(0).AsInt64();
    row.Values.reserve(FColumns.size());
    for (size_t c = 0; c < FColumns.size(); ++c) row.Values.push_back(q.Value(int(c) + 1));
    row.Picture = q.Value(pictureColumn).AsString();
    row.LateRead = FLateSql.empty();
    found.emplace(row.ItemID, std::move(row));
  }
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
  for (size_t i = 0; i < count; ++i)
    if (rows[i]->Values.size() == FColumns.size()) byId.emplace(rows[i]->ItemID, rows[i]);
  for (; !q.Eof(); q.Next()) {
    auto it = byId.find(q.Value(0).AsInt64());
    if (it == byId.end()) continue;
    int k = 1;
    for (size_t c = 0; c < FColumns.size(); ++c)
      if (FLate[c]) it->second->Values[c] = q.Value(k++);
  }
}

}  // namespace vistrel
