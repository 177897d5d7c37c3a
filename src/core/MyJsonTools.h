#pragma once
#include <string>
#include <vector>

#include "core/Query.h"
#include "core/Record.h"

namespace vistrel {

// Moves a record's fields to and from the current row of a query, pairing fields and columns
// of the same name (letter case ignored). The name lists are comma- or blank-separated
// column names, double quotes allowed; an empty text means no list.
class TMyJsonTools {
 public:
  // The columns that take part: those of `readList` that are columns (in its order), else all
  // columns but those of `notReadList`, else all columns.
  static std::vector<std::string> GetFieldList(const TQuery& dataSet, const std::string& readList,
                                               const std::string& notReadList);

  // Current row into the record; false (record untouched) when the query is closed or empty.
  static bool DataSetToMyObject(const TQuery& dataSet, TRecord& record,
                                const std::string& readList = {},
                                const std::string& notReadList = {});

  // Record into the current row; the query must be in edit or insert state, the caller posts.
  static bool MyObjectToDataSetOfField(const TRecord* record, TQuery& dataSet,
                                       const std::string& readList = {},
                                       const std::string& notReadList = {});

  // Splits a name list text.
  static std::vector<std::string> SplitNameList(const std::string& text);
};

}  // namespace vistrel
