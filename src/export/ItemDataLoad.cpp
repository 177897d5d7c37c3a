/*
 * Loads one stored item into an export record, then its main and property picture lists.
 */
#include "export/ItemDataLoad.h"

#include "core/dmData.h"
#include "store/ItemReader.h"

namespace vistrel {

std::unique_ptr<TItemData> LoadItemData(const std::string& num_iid, std::string* error) {
  std::unique_ptr<TItemData> record;
  TItemReader reader(*dmData);
  const int found =
      reader.ReadItem(num_iid, [&](const TQuery& row) { record = TItemData::GetItemData(row); });
  // Negative means the reader failed, and zero means no row. A positive count with no record means
  // the row could not be turned into one.
  if (found < 0 || !record) {
    if (error)
      *error = found < 0    ? reader.LastError()
               : found == 0 ? "the item is no longer stored"
                            : "the item's row cannot be read";
    return nullptr;
  }
  record->FillImgList(0);
  record->FillImgList(1);
  return record;
}

}  // namespace vistrel
