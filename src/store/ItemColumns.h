#pragma once
#include <string>
#include <vector>

#include "core/Variant.h"

namespace vistrel {

// How a column of tItem stores its value, and so how a typed text is taken.
enum class TItemColumnKind {
  AutoNumber,  // the row number; never written
  Text,        // short text
  Memo,        // long text: read shortened in lists
  Real,        // a number
  Integer,     // a whole number
  Money,       // an amount with at most four decimals
  YesNo,       // 0 or 1
  DateTime,    // "yyyy-MM-dd HH:mm:ss"
};

struct TItemColumn {
  const char* Name;
  TItemColumnKind Kind;
};

// Every column of tItem, in table order.
const std::vector<TItemColumn>& ItemColumns();
// The column of that exact name; none when tItem has no such column.
const TItemColumn* FindItemColumn(const std::string& name);

// The value that `text`, as typed into the column, is stored as: empty text is NULL for every
// kind but text. False, with the reason in `error`, when the text does not fit the kind.
bool ItemValueFromText(const TItemColumn& column, const std::string& text, TVariant& value,
                       std::string& error);

}  // namespace vistrel
