/*
 * Writes records as pretty-printed JSON by walking their field tables. WriteFields emits members
 * only, so callers open and close the object themselves. That lets ItemToJson and ShopToJson
 * append nested records that their tables do not hold.
 */
#include "api/RecordJson.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "api/Item.h"
#include "api/ShopGet.h"

namespace vistrel {
namespace {

using TWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void WriteFields(const TRecord& record, TWriter& w) {
  // The table reads through a non-const record; nothing is written.
  auto& r = const_cast<TRecord&>(record);
  for (const auto& def : record.Fields().Defs()) {
    w.Key(def.Name.c_str(), static_cast<rapidjson::SizeType>(def.Name.size()));
    // The visit dispatches on the pointer type held by the field's reference and picks the
    // matching writer call.
    std::visit(
        [&w](auto* p) {
          using T = std::remove_pointer_t<decltype(p)>;
          if constexpr (std::is_same_v<T, std::string>) {
            w.String(p->c_str(), static_cast<rapidjson::SizeType>(p->size()));
          } else if constexpr (std::is_same_v<T, bool>) {
            w.Bool(*p);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            w.Int(*p);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            w.Int64(*p);
          } else if constexpr (std::is_same_v<T, double>) {
            w.Double(*p);
          } else if constexpr (std::is_same_v<T, TCurrency>) {
            // Money is written unquoted as a number, using the record's own decimal text, so no
            // double rounding alters its digits.
            std::string text = p->ToString();
            w.RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
          } else {
            // Other kinds, such as dates, are written as strings from ToString. The temporary
            // string lives until the call ends, so its c_str stays valid.
            w.String(p->ToString().c_str());
          }
        },
        def.Ref(r));
  }
}

void WriteObject(const TRecord& record, TWriter& w) {
  w.StartObject();
  WriteFields(record, w);
  w.EndObject();
}

// Writes "wrapper": {"element": [ ... ]}, for example "skus": {"sku": [ ... ]}. An empty list
// gives an empty array.
template <class T>
void WriteList(const char* wrapper, const char* element, const TObjectList<T>& list, TWriter& w) {
  w.Key(wrapper);
  w.StartObject();
  w.Key(element);
  w.StartArray();
  for (const auto& record : list) WriteObject(*record, w);
  w.EndArray();
  w.EndObject();
}

}  // namespace

std::string RecordToJson(const TRecord& record) {
  rapidjson::StringBuffer buffer;
  TWriter w(buffer);
  WriteObject(record, w);
  return buffer.GetString();
}

std::string ItemToJson(const TItem& item) {
  rapidjson::StringBuffer buffer;
  TWriter w(buffer);
  w.StartObject();
  WriteFields(item, w);
  w.Key("type");
  // "type" is written from _type, outside the field table.
  w.String(item._type.c_str(), static_cast<rapidjson::SizeType>(item._type.size()));
  w.Key("location");
  // item.location must not be null here, because it is dereferenced without a check.
  WriteObject(*item.location, w);
  WriteList("skus", "sku", item.skus, w);
  WriteList("item_imgs", "item_img", item.item_imgs, w);
  WriteList("prop_imgs", "prop_img", item.prop_imgs, w);
  w.EndObject();
  return buffer.GetString();
}

std::string ShopToJson(const tShop& shop) {
  rapidjson::StringBuffer buffer;
  TWriter w(buffer);
  w.StartObject();
  WriteFields(shop, w);
  w.Key("shop_score");
  // shop_score is always created by tShop's constructor, so the dereference needs no check.
  WriteObject(*shop.shop_score, w);
  w.EndObject();
  return buffer.GetString();
}

}  // namespace vistrel
