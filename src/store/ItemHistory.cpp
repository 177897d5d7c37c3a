/*
 * Answers questions about stored items and their change history over the data module's SQLite
 * connection, and marks items gone. Every TItemHistory operation runs its body through Guarded,
 * directly or through ReadChanges, which turns a thrown std::exception into a false result with
 * its text in FLastError. Most operations clear their output on failure, so a caller never sees a
 * partial list. Long identifier lists are looked up kIdBatch at a time with a placeholder list
 * built by Placeholders. Change rows are read through one column list, kChangeColumns, joined to
 * tItem for the title and to tItemGone by kGoneJoin for the reason, and turned into TItemChange by
 * ChangeOfRow, which depends on that column order.
 */
#include "store/ItemHistory.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "core/dmData.h"
#include "store/ItemChanges.h"
#include "store/ItemStore.h"

namespace vistrel {
namespace {

// Well under SQLite's limit of bound values in one statement.
constexpr size_t kIdBatch = 500;

// One "?" per bound value, comma-separated: 3 gives "?,?,?" and 0 gives an empty string.
std::string Placeholders(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += i ? ",?" : "?";
  return text;
}

// The columns of a change row, its item's title and, for a gone mark, the reason; over
// tItemChange `c`, tItem `t` and tItemGone `g`.
constexpr const char* kChangeColumns =
    "SELECT c.ChangeID, c.ItemID, c.num_iid, t.title, c.ChangeTime, c.Field, c.OldValue, "
    "c.NewValue, g.reason FROM tItemChange c ";
// Only the change row that set the gone field to "是" picks up a tItemGone row, so the item's other
// changes get no reason; the LEFT JOIN keeps every change row either way.
const std::string kGoneJoin = std::string(" LEFT JOIN tItemGone g ON g.num_iid=c.num_iid AND c.Field='") +
                              kGoneField + "' AND c.NewValue='是'";

// Reads columns by position, so the order here must match kChangeColumns.
TItemChange ChangeOfRow(SQLite::Statement& s) {
  TItemChange row;
  row.ChangeID = s.getColumn(0).getInt64();
  row.ItemID = s.getColumn(1).getInt();
  row.num_iid = s.getColumn(2).getString();
  row.Title = s.getColumn(3).getString();
  row.ChangeTime = s.getColumn(4).getString();
  row.Field = s.getColumn(5).getString();
  row.OldValue = s.getColumn(6).getString();
  row.NewValue = s.getColumn(7).getString();
  row.Reason = s.getColumn(8).getString();
  return row;
}

// A value of a one-line summary: a picture list or a description digest runs long.
std::string Shortened(const std::string& text) {
  // Keeps the first 30 characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped when
  // counting, so a multi-byte character is never cut. A 31-character text becomes its first 30
  // characters plus "…", and one of exactly 30 comes back unchanged.
  constexpr size_t kMostChars = 30;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == kMostChars) return text.substr(0, i) + "…";
  }
  return text;
}

}  // namespace

std::string ChangeSummary(const TItemChange& change) {
  // The first 16 characters of the time, "yyyy-MM-dd HH:mm", drop the seconds.
  const std::string when = "（" + change.ChangeTime.substr(0, 16) + "）";
  // A gone mark with no recorded reason falls through to the old → new form.
  if (change.Field == kGoneField && change.NewValue == "是" && !change.Reason.empty())
    return change.Field + "：" + change.Reason + when;
  return change.Field + "：" + Shortened(change.OldValue) + " → " + Shortened(change.NewValue) +
         when;
}

// Clears the last error first, so a success leaves LastError empty; only std::exception is caught,
// and anything else passes through.
template <class F>
bool TItemHistory::Guarded(F&& body) {
  FLastError.clear();
  try {
    return body();
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
}

bool TItemHistory::StoredIds(const std::vector<std::string>& ids,
                             std::unordered_set<std::string>& stored) {
  stored.clear();
  const bool ok = Guarded([&] {
    SQLite::Database& db = FData.conData.Db();
    // One statement per kIdBatch identifiers: 1200 identifiers run three statements with 500, 500
    // and 200 placeholders.
    for (size_t start = 0; start < ids.size(); start += kIdBatch) {
      const size_t count = std::min(kIdBatch, ids.size() - start);
      SQLite::Statement s(db, "SELECT num_iid FROM tItem WHERE num_iid IN (" +
                                  Placeholders(count) + ")");
      for (size_t i = 0; i < count; ++i) s.bind(static_cast<int>(i + 1), ids[start + i]);
      while (s.executeStep()) stored.insert(s.getColumn(0).getString());
    }
    return true;
  });
  // A failure part way through would leave some batches' identifiers behind; clearing keeps the
  // answer all or nothing.
  if (!ok) stored.clear();
  return ok;
}

// Runs inside ItemsOf's Guarded, so it throws rather than reporting, and it appends to `items`
// without clearing them. Titles are collected per ItemID first and then emitted in the order of
// `itemIds`. Erasing each entry once it is used means a row number given twice appears once, and a
// number with no row is skipped.
bool TItemHistory::ItemsOfRows(const std::vector<long long>& itemIds,
                               std::vector<TStoredRef>& items) {
  SQLite::Database& db = FData.conData.Db();
  std::unordered_map<long long, TStoredRef> found;
  for (size_t start = 0; start < itemIds.size(); start += kIdBatch) {
    const size_t count = std::min(kIdBatch, itemIds.size() - start);
    SQLite::Statement s(db, "SELECT ItemID, num_iid, title FROM tItem WHERE ItemID IN (" +
                                Placeholders(count) + ")");
    for (size_t i = 0; i < count; ++i)
      s.bind(static_cast<int>(i + 1), static_cast<int64_t>(itemIds[start + i]));
    while (s.executeStep())
      found[s.getColumn(0).getInt64()] = {s.getColumn(1).getString(), s.getColumn(2).getString()};
  }
  for (long long id : itemIds) {
    auto it = found.find(id);
    if (it == found.end()) continue;
    items.push_back(std::move(it->second));
    found.erase(it);
  }
  return true;
}

bool TItemHistory::ItemsOf(const TStoredChoice& choice, std::vector<TStoredRef>& items) {
  items.clear();
  const bool ok = Guarded([&] {
    // Row numbers win over identifiers, and identifiers win over seller and tag; only the first
    // non-empty choice is used.
    if (!choice.ItemIDs.empty()) return ItemsOfRows(choice.ItemIDs, items);
    SQLite::Database& db = FData.conData.Db();
    if (!choice.Ids.empty()) {
      std::unordered_map<std::string, std::string> titles;
      for (size_t start = 0; start < choice.Ids.size(); start += kIdBatch) {
        const size_t count = std::min(kIdBatch, choice.Ids.size() - start);
        SQLite::Statement s(db, "SELECT num_iid, title FROM tItem WHERE num_iid IN (" +
                                    Placeholders(count) + ")");
        for (size_t i = 0; i < count; ++i) s.bind(static_cast<int>(i + 1), choice.Ids[start + i]);
        while (s.executeStep()) titles[s.getColumn(0).getString()] = s.getColumn(1).getString();
      }
      for (const std::string& id : choice.Ids) {
        auto it = titles.find(id);
        if (it == titles.end()) continue;
        items.push_back({id, it->second});
        titles.erase(it);  // an identifier named twice is downloaded once
      }
      return true;
    }
    // Seller only gives "user_name=?", tag only gives "ItemTag=?", and both give "user_name=? AND
    // ItemTag=?". With neither, the tag condition is still used, bound to Tag as it is.
    const bool byNick = !choice.Nick.empty(), byTag = !choice.Tag.empty();
    std::string where = byNick ? "user_name=?" : "";
    if (byTag || !byNick) where += std::string(byNick ? " AND " : "") + "ItemTag=?";
    SQLite::Statement s(db, "SELECT num_iid, title FROM tItem WHERE " + where + " ORDER BY ItemID");
    // Binds follow the order of the placeholders in `where`.
    int bind = 0;
    if (byNick) s.bind(++bind, choice.Nick);
    if (byTag || !byNick) s.bind(++bind, choice.Tag);
    while (s.executeStep()) items.push_back({s.getColumn(0).getString(), s.getColumn(1).getString()});
    return true;
  });
  if (!ok) items.clear();
  return ok;
}

TGoneMark TItemHistory::MarkGone(const std::string& num_iid, const std::string& reason) {
  // Stays Failed when the body throws, since Guarded's own result is ignored here and the outcome
  // is carried in `mark`.
  TGoneMark mark = TGoneMark::Failed;
  Guarded([&] {
    SQLite::Database& db = FData.conData.Db();
    // Reads, then writes: the write lock first, or another program's commit in between makes
    // the write fail at once instead of waiting (see TItemStore::SaveItem).
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement find(db, "SELECT ItemID FROM tItem WHERE num_iid=?");
    find.bind(1, num_iid);
    // Returning before commit leaves the transaction to be rolled back when tx goes out of scope.
    if (!find.executeStep()) {
      mark = TGoneMark::NotStored;
      return true;
    }
    const int itemId = find.getColumn(0).getInt();
    SQLite::Statement add(db,
                          "INSERT OR IGNORE INTO tItemGone(ItemID,num_iid,since,reason) "
                          "VALUES(?,?,?,?)");
    const std::string now = TItemStore::Now().ToString();
    add.bind(1, itemId);
    add.bind(2, num_iid);
    add.bind(3, now);
    add.bind(4, reason);
    // exec returns the rows changed: 0 means the insert was ignored, which is taken as an existing
    // mark, and no second change row is written.
    if (add.exec() == 0) {
      mark = TGoneMark::AlreadyMarked;
      return true;
    }
    // The change row goes in the same transaction as the gone row, so both or neither are stored.
    AppendChanges(db, itemId, num_iid, now, {{kGoneField, "否", "是"}});
    tx.commit();
    mark = TGoneMark::Marked;
    return true;
  });
  return mark;
}

bool TItemHistory::ReadChanges(const std::string& where, const std::vector<std::string>& binds,
                               std::vector<TItemChange>& rows) {
  rows.clear();
  const bool ok = Guarded([&] {
    // The LEFT JOIN to tItem keeps changes whose item row is gone. Rows come newest first, with
    // the higher ChangeID first among changes of the same time.
    SQLite::Statement s(FData.conData.Db(), std::string(kChangeColumns) +
                                                "LEFT JOIN tItem t ON t.ItemID=c.ItemID" +
                                                kGoneJoin + where +
                                                " ORDER BY c.ChangeTime DESC, c.ChangeID DESC");
    for (size_t i = 0; i < binds.size(); ++i) s.bind(static_cast<int>(i + 1), binds[i]);
    while (s.executeStep()) rows.push_back(ChangeOfRow(s));
    return true;
  });
  if (!ok) rows.clear();
  return ok;
}

bool TItemHistory::Changes(const TChangeFilter& filter, std::vector<TItemChange>& rows) {
  // Each condition appends its text and its values together, so binds stay in placeholder order.
  // For example, Since plus two Ids gives " WHERE c.ChangeTime >= ? AND c.num_iid IN (?,?)" with
  // binds Since, id1, id2; no condition gives no WHERE.
  std::string where;
  std::vector<std::string> binds;
  if (!filter.Since.empty()) {
    where += " WHERE c.ChangeTime >= ?";
    binds.push_back(filter.Since);
  }
  if (filter.AfterChangeID > 0) {
    where += std::string(where.empty() ? " WHERE" : " AND") + " c.ChangeID > ?";
    binds.push_back(std::to_string(filter.AfterChangeID));
  }
  if (!filter.Ids.empty()) {
    where += std::string(where.empty() ? " WHERE" : " AND") + " c.num_iid IN (" +
             Placeholders(filter.Ids.size()) + ")";
    // All the Ids go into one IN list here, not in batches.
    binds.insert(binds.end(), filter.Ids.begin(), filter.Ids.end());
  }
  return ReadChanges(where, binds, rows);
}

bool TItemHistory::LastChangeID(long long& id) {
  // Set before the query so a failure leaves 0; coalesce gives 0 for an empty table.
  id = 0;
  return Guarded([&] {
    id = FData.conData.Db()
             .execAndGet("SELECT coalesce(max(ChangeID), 0) FROM tItemChange")
             .getInt64();
    return true;
  });
}

bool TItemHistory::LastChanges(std::vector<TItemChange>& rows) {
  // Takes, for each num_iid, the change with the highest number as the newest.
  return ReadChanges(
      " WHERE c.ChangeID IN (SELECT max(ChangeID) FROM tItemChange GROUP BY num_iid)", {}, rows);
}

bool TItemHistory::LastChangesOf(const std::vector<long long>& itemIds,
                                 std::unordered_map<long long, TItemChange>& rows) {
  rows.clear();
  const bool ok = Guarded([&] {
    SQLite::Database& db = FData.conData.Db();
    // The newest change of an item is its highest number: ixItemChangeItem answers it.
    for (size_t start = 0; start < itemIds.size(); start += kIdBatch) {
      const size_t count = std::min(kIdBatch, itemIds.size() - start);
      // Each tItem row in the batch joins only its highest-numbered change. An item with no change
      // gets NULL from the subquery, matches nothing and is left out.
      SQLite::Statement s(
          db, std::string(kChangeColumns) +
                  "JOIN tItem t ON c.ChangeID=(SELECT max(m.ChangeID) FROM tItemChange m "
                  "WHERE m.num_iid=t.num_iid)" +
                  kGoneJoin + " WHERE t.ItemID IN (" + Placeholders(count) + ")");
      for (size_t i = 0; i < count; ++i)
        s.bind(static_cast<int>(i + 1), static_cast<int64_t>(itemIds[start + i]));
      while (s.executeStep()) {
        TItemChange row = ChangeOfRow(s);
        // Keyed by the change row's ItemID; a later row with the same key replaces the earlier
        // one.
        rows[row.ItemID] = std::move(row);
      }
    }
    return true;
  });
  if (!ok) rows.clear();
  return ok;
}

}  // namespace vistrel
