/*
 * Sets up the item.get request with its method name and default field list, and digs the item out
 * of the reply's two nested objects.
 */
#include "api/ItemGet.h"

namespace vistrel {

Titem_get_Send::Titem_get_Send() : fields(kFields) { method = "taobao.item.get"; }

const TFieldTable& Titem_get_Send::StaticFields() {
  static const TFieldTable table = TFieldTable(TSendBas::StaticFields())
                                       .Add("fields", &Titem_get_Send::fields)
                                       .Add("num_iid", &Titem_get_Send::num_iid)
                                       .Add("track_iid", &Titem_get_Send::track_iid);
  return table;
}

Titem_get_respons::Titem_get_respons() : Item(std::make_unique<TItem>()) {}

int Titem_get_respons::GetData(const TJsonValue* value) {
  const TJsonValue* item = GetJSONValue(GetJSONValue(value, "item_get_response"), "item");
  // A missing wrapper, or an "item" that is not an object, answers 0.
  if (!item || !item->IsObject()) return 0;
  return Item->GetData(item);
}

}  // namespace vistrel
