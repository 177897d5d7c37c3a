#pragma once
#include <string>

namespace vistrel {

class TRecord;
class TItem;
class tShop;

// Records as readable JSON documents (for the command line): members named like the fields,
// in table order; dates as "yyyy-MM-dd HH:mm:ss" (empty for none), money as exact decimals.
std::string RecordToJson(const TRecord& record);
// With "type", "location", "skus", "item_imgs" and "prop_imgs" as the reply nests them.
std::string ItemToJson(const TItem& item);
// With "shop_score" nested.
std::string ShopToJson(const tShop& shop);

}  // namespace vistrel
