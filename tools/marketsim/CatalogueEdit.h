#pragma once
#include <rapidjson/document.h>

#include <string>

namespace vistrel::marketsim {

// Changes of a running stand-in's catalogue, made on its document (the file form of
// TCatalogue) as the /_control commands ask:
//   "add_items":{"shop":NICK,"items":[ITEM,...]}   ITEM as taobao.item.get answers it, or
//       {"copy_of":NUM_IID,"num_iid":NEW,...}: a copy of a listed item with the members given
//   "change_items":[{"num_iid":N, MEMBER:VALUE,...}]   each member replaced or added
//   "remove_items":[NUM_IID,...]                      gone from item.get and the search pages
// False, with the reason, when the command names an unknown shop or item or is malformed; the
// document may then be half changed, so callers edit a copy and keep it only when all succeed.
bool EditCatalogue(rapidjson::Document& doc, const std::string& command,
                   const rapidjson::Value& value, std::string* error);

// Whether `name` is one of the commands above.
bool IsCatalogueEdit(const std::string& name);

}  // namespace vistrel::marketsim
