/*
 * Carries out the item manager's row edits on tItem through the data module's connection. Each
 * public method clears FLastError first and splices into its SQL only column names that
 * FindItemColumn accepts, binding every value as a named parameter. Every refusal or caught
 * exception goes through Fail, so a false answer always leaves its reason in LastError().
 */
#include "store/ItemRows.h"

#include <SQLiteCpp/Transaction.h>

#include "core/CommonFuncs.h"
#include "core/Query.h"
#include "core/dmData.h"
#include "store/ItemColumns.h"

namespace vistrel {
// Records the reason and answers false, so each refusal is a single return statement.
bool TItemRows::Fail(const std::string& reason) {
  FLastError = reason;
  return false;
}

bool TItemRows::UpdateItemRow(long long itemId,
                              const std::vector<std::pair<std::string, TVariant>>& values) {
  FLastError.clear();
  // An empty change succeeds without a statement, since "UPDATE tItem SET  WHERE" would not parse.
  if (values.empty()) return true;
  std::string sets;
  for (size_t i = 0; i < values.size(); ++i) {
    const TItemColumn* c = FindItemColumn(values[i].first);
    if (!c) return Fail("宝贝表没有“" + values[i].first + "”这一列");
    if (c->Kind == TItemColumnKind::AutoNumber) return Fail("ItemID 不能修改");
    // Parameters are numbered by position: {("title",a),("price",b)} gives "\"title\"=:v0,
    // \"price\"=:v1".
    sets += (i ? ", \"" : "\"") + values[i].first + "\"=:v" + std::to_string(i);
  }
  try {
    TQuery q(FData.conData);
    q.SetSql("UPDATE tItem SET " + sets + " WHERE ItemID=:id");
    for (size_t i = 0; i < values.size(); ++i)
      q.SetParam("v" + std::to_string(i), values[i].second);
    q.SetParam("id", itemId);
    // A count other than 1 means no row has that ItemID.
    if (q.ExecSql() != 1) return Fail("这个宝贝已不在数据库中（可能已被删除）");
    return true;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

bool TItemRows::DeleteItemRows(const std::vector<long long>& itemIds) {
  FLastError.clear();
  try {
    // If an exception leaves before commit, the Transaction's destructor rolls back, so deletes
    // made earlier in the loop are undone.
    SQLite::Transaction tx(FData.conData.Db());
    TQuery q(FData.conData);
    q.SetSql("DELETE FROM tItem WHERE ItemID=:id");
    // An id with no row deletes nothing and is not an error; an empty list commits an empty
    // transaction.
    for (long long id : itemIds) {
      q.SetParam("id", id);
      q.ExecSql();
    }
    tx.commit();
    return true;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

bool TItemRows::ItemTagList(std::vector<std::string>& tags) {
  FLastError.clear();
  tags.clear();
  try {
    TQuery q(FData.conData);
    q.SetSql("select distinct ItemTag from tItem");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      std::string tag = TrimStr(q.Value(0).AsString());
      if (!tag.empty()) tags.push_back(std::move(tag));
    }
    return true;
  } catch (const std::exception& e) {
    // Cleared again so a failure never hands back a partial list.
    tags.clear();
    return Fail(e.what());
  }
}

bool TItemRows::ReadItemValue(long long itemId, const std::string& column, TVariant& value) {
  FLastError.clear();
  // The name is checked before it is spliced into the SQL, where double quotes make it an
  // identifier.
  if (!FindItemColumn(column)) return Fail("宝贝表没有“" + column + "”这一列");
  try {
    TQuery q(FData.conData);
    q.SetSql("SELECT \"" + column + "\" FROM tItem WHERE ItemID=:id");
    q.SetParam("id", itemId);
    q.Open();
    if (q.IsEmpty()) return Fail("这个宝贝已不在数据库中（可能已被删除）");
    value = q.Value(0);
    return true;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace vistrel
