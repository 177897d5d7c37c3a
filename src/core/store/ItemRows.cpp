/*
 * Reads and changes single rows of tItem through short-lived TQuery objects on the data module's
 * connection. Column names from callers are checked against the item column table before they are
 * quoted into SQL text, and values travel as named parameters. Every refusal made up front, and
 * every exception the store throws, comes back through Fail as false with the reason.
 */
#include "core/store/ItemRows.h"

#include <SQLiteCpp/Transaction.h>

#include "core/CommonFuncs.h"
#include "core/Query.h"
#include "core/dmData.h"
#include "core/store/ItemColumns.h"

namespace vistrel {
namespace {

// Stores the reason only when the caller asked for one, so each function can answer false in one
// step.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool UpdateItemRow(TdmData& data, long long itemId,
                   const std::vector<std::pair<std::string, TVariant>>& values,
                   std::string* error) {
  // No columns would give an UPDATE with no SET list, so an empty change succeeds without touching
  // the store.
  if (values.empty()) return true;
  std::string sets;
  for (size_t i = 0; i < values.size(); ++i) {
    const TItemColumn* c = FindItemColumn(values[i].first);
    if (!c) return Fail(error, "tItem has no column " + values[i].first);
    if (c->Kind == TItemColumnKind::AutoNumber) return Fail(error, "ItemID cannot be changed");
    // Two values for Title and Price give "Title"=:v0, "Price"=:v1; the parameters are numbered by
    // position, not named after their column.
    sets += (i ? ", \"" : "\"") + values[i].first + "\"=:v" + std::to_string(i);
  }
  try {
    TQuery q(data.conData);
    q.SetSql("UPDATE tItem SET " + sets + " WHERE ItemID=:id");
    for (size_t i = 0; i < values.size(); ++i)
      q.SetParam("v" + std::to_string(i), values[i].second);
    q.SetParam("id", itemId);
    // ExecSql answers the number of changed rows; 0 means no row has that ItemID.
    if (q.ExecSql() != 1) return Fail(error, "the item is no longer stored");
    return true;
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

bool DeleteItemRows(TdmData& data, const std::vector<long long>& itemIds, std::string* error) {
  try {
    // SQLite::Transaction rolls back in its destructor when an exception skips commit, which makes
    // the deletion all or none; an id with no row deletes nothing and is no error.
    SQLite::Transaction tx(data.conData.Db());
    TQuery q(data.conData);
    q.SetSql("DELETE FROM tItem WHERE ItemID=:id");
    for (long long id : itemIds) {
      q.SetParam("id", id);
      q.ExecSql();
    }
    tx.commit();
    return true;
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

bool ItemTagList(TdmData& data, std::vector<std::string>& tags, std::string* error) {
  tags.clear();
  try {
    TQuery q(data.conData);
    // Aliased: TQuery would take the plain text for an editable one-table select.
    q.SetSql("select distinct t.ItemTag from tItem t");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      std::string tag = TrimStr(q.Value(0).AsString());
      if (!tag.empty()) tags.push_back(std::move(tag));
    }
    return true;
  } catch (const std::exception& e) {
    tags.clear();
    return Fail(error, e.what());
  }
}

bool ReadItemValue(TdmData& data, long long itemId, const std::string& column, TVariant& value,
                   std::string* error) {
  if (!FindItemColumn(column)) return Fail(error, "tItem has no column " + column);
  try {
    TQuery q(data.conData);
    q.SetSql("SELECT \"" + column + "\" FROM tItem WHERE ItemID=:id");
    q.SetParam("id", itemId);
    q.Open();
    if (q.IsEmpty()) return Fail(error, "the item is no longer stored");
    value = q.Value(0);
    return true;
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

}  // namespace vistrel
