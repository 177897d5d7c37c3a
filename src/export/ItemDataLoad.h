#pragma once
#include <memory>
#include <string>

#include "export/ItemData.h"

namespace vistrel {

// The export record of the stored item `num_iid` with its main and property picture lists, as
// the item manager hands an item to the export; none when it is not stored or cannot be read
// (the reason in `error`). Main thread only.
std::unique_ptr<TItemData> LoadItemData(const std::string& num_iid, std::string* error = nullptr);

}  // namespace vistrel
