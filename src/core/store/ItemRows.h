#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/Variant.h"

namespace vistrel {

class TdmData;

// What the item manager changes in tItem, row by row. Each answers false, with the reason in
// `error`, when nothing was changed. Main thread only.

// Writes `values` (column, value) into the row; a name that is not a column of tItem, or the
// row number itself, refuses the whole change.
bool UpdateItemRow(TdmData& data, long long itemId,
                   const std::vector<std::pair<std::string, TVariant>>& values,
                   std::string* error = nullptr);

// Deletes the rows, all or none. Their picture rows and files stay.
bool DeleteItemRows(TdmData& data, const std::vector<long long>& itemIds,
                    std::string* error = nullptr);

// The distinct tags, trimmed, blank ones left out, in the order the store gives them.
bool ItemTagList(TdmData& data, std::vector<std::string>& tags, std::string* error = nullptr);

// The whole stored value of one column of one row (a list row holds long texts shortened).
bool ReadItemValue(TdmData& data, long long itemId, const std::string& column, TVariant& value,
                   std::string* error = nullptr);

}  // namespace vistrel
