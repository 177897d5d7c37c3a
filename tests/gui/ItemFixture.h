#pragma once
#include <QString>
#include <map>
#include <string>

#include "core/Variant.h"

namespace vistrel::test {

// Stores an item row as a download leaves it: every column the grid shows has a plain value,
// which `columns` overrides. Answers its ItemID.
long long AddTestItem(const std::string& num_iid,
                      const std::map<std::string, TVariant>& columns = {});

// A main picture row of the item and its file in the item-picture folder: a small JPEG of one
// colour with `label` on it. Answers the file's path.
QString AddTestPicture(const std::string& num_iid, const std::string& name, const QString& label,
                       unsigned rgb);

}  // namespace vistrel::test
