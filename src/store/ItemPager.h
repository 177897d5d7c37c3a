#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Variant.h"
#include "store/ItemSearch.h"

namespace vistrel {

class TdmData;

// One row of the item grid.
struct TItemGridRow {
  long long ItemID = 0;
  std::vector<TVariant> Values;  // the pager's columns in its order; long texts shortened
  std::string Picture;           // recorded name of the first main picture; empty when none
  bool LateRead = false;         // the late columns' values are in Values (else NULL there)
  std::string LastChange;        // the item's newest change (ChangeSummary); empty when none
};

// An item search for a grid that shows a few rows of many. Open reads the row numbers
// (ItemID) of the whole result in its order, in one pass: then the grid knows how many rows
// there are and reads any stretch of them by their numbers, at the same cost wherever it lies.
// Reading a page by LIMIT/OFFSET or by key from the store each time would walk the rows before
// it, and in an order by an unindexed column sort the whole result again, on every page. The
// late columns (the long texts and what tItem stores after the description) are read apart,
// for the rows whose cells of them are shown: reading them walks each row's description, seven
// overflow pages on average, while the columns before it lie on the row's own page. Main thread
// only (the data module's connection).
class TItemPager {
 public:
  // Characters of a long text (seller_cids, description, ...) that a row holds.
  static constexpr int kMemoPreview = 200;

  // `columns`: the tItem columns each row gives, in that order; names tItem lacks are read as
  // NULL.
  TItemPager(TdmData& data, std::vector<std::string> columns);

  // Runs the search and reads the row numbers of its result in the order. False, with
  // LastError, for an unknown order column or a store that cannot be read (no rows then).
  bool Open(const TItemSearch& search, const TItemOrder& order);
  // Rows of the result.
  size_t Count() const { return FIds.size(); }
  // Row numbers of the result in its order.
  const std::vector<long long>& Ids() const { return FIds; }
  long long IdAt(size_t row) const { return row < FIds.size() ? FIds[row] : -1; }
  // The result's row of the item; -1 when it is not in the result.
  long long RowOf(long long itemId) const;
  // Takes the items out of the result (they were deleted); the other rows keep their order.
  void Remove(const std::unordered_set<long long>& itemIds);

  // The rows of `ids`, in that order, without the late columns' values but with each item's
  // newest change; a row no longer stored is left out. False, with LastError, when the store cannot be read.
  bool ReadRows(const std::vector<long long>& ids, std::vector<TItemGridRow>& rows);
  // Fills in the late columns of those `rows` not read yet; a row no longer stored keeps them
  // NULL. Every row counts as read afterwards; false, with LastError, when the store cannot be
  // read.
  bool ReadLate(std::vector<TItemGridRow>& rows);
  // Whether the column at `index` (of the constructor's list) is read by ReadLate.
  bool IsLate(size_t index) const { return index < FLate.size() && FLate[index]; }

  // The first row of the result from `from` up to (not including) `to` with a column whose
  // text, as the grid shows it, holds `text` (ASCII letters in either case; "%" and "_" are
  // plain characters). -1 when none there, or on a failure (LastError not empty). Columns shown
  // as a check box are not looked at.
  long long FindText(const std::string& text, size_t from, size_t to);

  const TItemSearchSql& Sql() const { return FSql; }
  const std::string& LastError() const { return FLastError; }

 private:
  bool ReadIds();
  bool ReadBatch(const long long* ids, size_t count, std::vector<TItemGridRow>& rows);
  void ReadLateBatch(TItemGridRow* const* rows, size_t count);

  TdmData& FData;
  std::vector<std::string> FColumns;
  std::vector<bool> FLate;  // per column
  std::string FRowSql;      // the select of one batch of rows
  std::string FLateSql;     // the select of the late columns of one batch; empty when none
  std::string FFindSql;     // the rows of one batch whose shown texts hold :text
  TItemSearchSql FSql;
  TItemOrder FOrder;
  std::vector<long long> FIds;
  // Row of each item; made when first asked for, dropped when the rows change.
  mutable std::unordered_map<long long, long long> FRows;
  std::string FLastError;
};

}  // namespace vistrel
