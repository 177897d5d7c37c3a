#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vistrel {

class TdmData;

// A row of the history of changes, with the item's title as stored now.
struct TItemChange {
  long long ChangeID = 0;
  int ItemID = 0;
  std::string num_iid, Title, ChangeTime, Field, OldValue, NewValue;
  // Why the platform no longer has the item, for the change that marked it gone; else empty.
  std::string Reason;
};

// The change in one line, as the item manager shows it: "字段：旧值 → 新值（yyyy-MM-dd HH:mm）",
// long values shortened; a gone mark as "下架：<reason>（yyyy-MM-dd HH:mm）".
std::string ChangeSummary(const TItemChange& change);

// Which stored items to download again: those named one by one, by their row numbers
// (tItem.ItemID, as the item manager lists them), or those of one seller (tItem.user_name, the
// shop's account) and/or of one tag (both given: the seller's items of that tag).
struct TStoredChoice {
  std::string Nick;
  std::string Tag;
  std::vector<std::string> Ids;
  std::vector<long long> ItemIDs;
};

// A stored item to download again.
struct TStoredRef {
  std::string num_iid, Title;
};

// Which changes to read: since a date ("yyyy-MM-dd" or a full time; empty: all), of some
// items (empty: all), and written after the change `AfterChangeID` (0: all), so a run can
// read back what it recorded itself.
struct TChangeFilter {
  std::string Since;
  std::vector<std::string> Ids;
  long long AfterChangeID = 0;
};

// What a mark of an item gone from the platform did.
enum class TGoneMark { Failed, NotStored, AlreadyMarked, Marked };

// The store's view of items over time: which are stored, what changed between downloads, which
// the platform no longer returns. Main thread only; no operation raises: a failure answers
// false (or TGoneMark::Failed) with the reason in LastError().
class TItemHistory {
 public:
  explicit TItemHistory(TdmData& data) : FData(data) {}

  // The identifiers among `ids` that have a stored row, looked up a batch at a time.
  bool StoredIds(const std::vector<std::string>& ids, std::unordered_set<std::string>& stored);
  // The stored items of the choice: by identifiers or row numbers in the order given (unstored
  // ones left out), otherwise in the order they were first stored.
  bool ItemsOf(const TStoredChoice& choice, std::vector<TStoredRef>& items);

  // Marks the stored item as gone since now, for `reason`, with a change row of field "下架",
  // in one transaction. The item's row and pictures stay.
  TGoneMark MarkGone(const std::string& num_iid, const std::string& reason);

  // The changes of the filter, newest first.
  bool Changes(const TChangeFilter& filter, std::vector<TItemChange>& rows);
  // The number of the last change recorded so far (0 when none).
  bool LastChangeID(long long& id);
  // The newest change of each item that has one, newest first.
  bool LastChanges(std::vector<TItemChange>& rows);
  // The newest change of each of the items (by ItemID) that has one, keyed by ItemID; one
  // look-up per batch of items.
  bool LastChangesOf(const std::vector<long long>& itemIds,
                     std::unordered_map<long long, TItemChange>& rows);
  // Every change of one item, newest first.
  bool HistoryOf(const std::string& num_iid, std::vector<TItemChange>& rows) {
    return Changes({{}, {num_iid}}, rows);
  }

  const std::string& LastError() const { return FLastError; }

 private:
  template <class F>
  bool Guarded(F&& body);
  bool ReadChanges(const std::string& where, const std::vector<std::string>& binds,
                   std::vector<TItemChange>& rows);
  bool ItemsOfRows(const std::vector<long long>& itemIds, std::vector<TStoredRef>& items);

  TdmData& FData;
  std::string FLastError;
};

}  // namespace vistrel
