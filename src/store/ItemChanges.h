#pragma once
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}  // namespace SQLite

namespace vistrel {

class TItem;
class TQuery;

// One field of a stored item that a download found changed.
struct TFieldChange {
  std::string Field;  // the caption the item manager shows ("宝贝价格", ...)
  std::string OldValue, NewValue;
  bool operator==(const TFieldChange&) const = default;
};

// The values of an item a seller follows from one download to the next, each as text.
struct TItemFacts {
  std::string Price, Num, Title, OuterId, DescDigest, Skus;
  // The main pictures' addresses, sorted; none when this save does not replace them.
  std::optional<std::string> Pictures;
};

// Field names of the history.
inline constexpr const char* kGoneField = "下架";

// The facts of the stored row open on `row` (a row of tItem) and its main picture rows.
// Raises on a database failure.
TItemFacts FactsOfRow(const TQuery& row, SQLite::Database& db, const std::string& num_iid,
                      bool withPictures);
// The facts of a downloaded record.
TItemFacts FactsOfItem(const TItem& item, bool withPictures);
// What differs, in a fixed order; pictures only when both sides have them.
std::vector<TFieldChange> CompareFacts(const TItemFacts& before, const TItemFacts& after);

// Appends the changes of one item, all dated `time`. Raises on a database failure.
void AppendChanges(SQLite::Database& db, int ItemID, const std::string& num_iid,
                   const std::string& time, const std::vector<TFieldChange>& changes);

}  // namespace vistrel
