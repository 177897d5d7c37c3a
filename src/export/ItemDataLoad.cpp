#include "export/ItemDataLoad.h"

#include "core/Query.h"
#include "core/dmData.h"

namespace vistrel {

std::unique_ptr<TItemData> LoadItemData(long long itemId, std::string* error) {
  std::unique_ptr<TItemData> record;
  try {
    TQuery q(dmData->conData);
    q.SetSql("select * from tItem where ItemID=:id");
    q.SetParam("id", itemId);
    q.Open();
    if (q.IsEmpty()) {
      if (error) *error = "the item is no longer stored";
      return nullptr;
    }
    record = TItemData::GetItemData(q);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  if (!record) {
    if (error) *error = "the item's row cannot be read";
    return nullptr;
  }
  record->FillImgList(0);
  record->FillImgList(1);
  return record;
}

}  // namespace vistrel
