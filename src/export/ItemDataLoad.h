#pragma once
#include <memory>
#include <string>

#include "export/ItemData.h"

namespace vistrel {

// The export record of the stored row `itemId` with its main and property picture lists, as
// the item manager hands an item to the export; none when the row is not stored or cannot be
// read (the reason in `error`). Main thread only.
std::unique_ptr<TItemData> LoadItemData(long long itemId, std::string* error = nullptr);

}  // namespace vistrel
