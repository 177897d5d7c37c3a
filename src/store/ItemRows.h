#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/Variant.h"

namespace vistrel {

class TdmData;

// What the item manager changes in tItem, row by row, and the tag list it offers. Main thread
// only. No operation raises: a failure answers false and changes nothing, with its reason in
// LastError().
class TItemRows {
 public:
  explicit TItemRows(TdmData& data) : FData(data) {}

  // Writes `values` (column, value) into the row; a name that is not a column of tItem, or the
  // row number itself, refuses the whole change.
  bool UpdateItemRow(long long itemId, const std::vector<std::pair<std::string, TVariant>>& values);
  // Deletes the rows, all or none. Their picture rows and files stay.
  bool DeleteItemRows(const std::vector<long long>& itemIds);
  // The distinct tags, trimmed, blank ones left out, in the order the store gives them.
  bool ItemTagList(std::vector<std::string>& tags);
  // The whole stored value of one column of one row (a list row holds long texts shortened).
  bool ReadItemValue(long long itemId, const std::string& column, TVariant& value);

  // Why the last operation failed; empty after one that succeeded.
  const std::string& LastError() const { return FLastError; }

 private:
  bool Fail(const std::string& reason);

  TdmData& FData;
  std::string FLastError;
};

}  // namespace vistrel
