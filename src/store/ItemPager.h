#pragma once
#include <string>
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
};

// Reads the rows of an item search a portion at a time, for a grid that shows a few of many:
// first the row numbers in the search's order (by ItemID a page at a time, each page costing
// the same however far it lies; in another order all at once, since sorting needs them all),
// then the values of the rows being shown. The late columns (the long texts and what tItem stores
// after the description) are read apart, for the rows whose cells of them are shown: reading
// them walks each row's description, seven overflow pages on average, while the columns before
// it lie on the row's own page. Main thread only (the data module's connection).
class TItemPager {
 public:
  // Characters of a long text (seller_cids, description, ...) that a row holds.
  static constexpr int kMemoPreview = 200;

  // `columns`: the tItem columns each row gives, in that order; names tItem lacks are read as
  // NULL.
  TItemPager(TdmData& data, std::vector<std::string> columns);

  // Starts a search; no row is read yet. False, with LastError, for an unknown order column.
  bool Open(const TItemSearch& search, const TItemOrder& order);
  // Appends the next row numbers (at most `count`) to `ids`; answers how many. 0 at the end,
  // or on a failure (LastError not empty).
  int FetchIds(int count, std::vector<long long>& ids);
  bool AtEnd() const { return FAtEnd; }
  // The rows of `ids`, in that order, without the late columns' values; a row no longer stored
  // is left out. False, with LastError, when the store cannot be read.
  bool ReadRows(const std::vector<long long>& ids, std::vector<TItemGridRow>& rows);
  // Fills in the late columns of those `rows` not read yet; a row no longer stored keeps them
  // NULL. Every row counts as read afterwards; false, with LastError, when the store cannot be
  // read.
  bool ReadLate(std::vector<TItemGridRow>& rows);
  // Whether the column at `index` (of the constructor's list) is read by ReadLate.
  bool IsLate(size_t index) const { return index < FLate.size() && FLate[index]; }

  const TItemSearchSql& Sql() const { return FSql; }
  const std::string& LastError() const { return FLastError; }

 private:
  int FetchSorted(int count, std::vector<long long>& ids);
  int FetchByKey(int count, std::vector<long long>& ids);
  bool ReadBatch(const long long* ids, size_t count, std::vector<TItemGridRow>& rows);
  void ReadLateBatch(TItemGridRow* const* rows, size_t count);

  TdmData& FData;
  std::vector<std::string> FColumns;
  std::vector<bool> FLate;  // per column
  std::string FRowSql;      // the select of one batch of rows
  std::string FLateSql;     // the select of the late columns of one batch; empty when none
  TItemSearchSql FSql;
  TItemOrder FOrder;
  bool FAtEnd = true;
  // By ItemID: the last key handed out. In another order: every id, handed out from FNext.
  long long FLastKey = 0;
  bool FSortedRead = false;
  std::vector<long long> FSorted;
  size_t FNext = 0;
  std::string FLastError;
};

}  // namespace vistrel
