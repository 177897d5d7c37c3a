/*
 * Applies the three /_control catalogue edits directly to a catalogue document in its file form.
 * EditCatalogue dispatches by command name. Items are located by walking "shops" in order and
 * comparing each item's num_iid as text, so a number and a string with the same digits match.
 * Every helper stops at the first problem and returns false through Fail. Edits made before that
 * point stay in the document.
 */
#include "CatalogueEdit.h"

#include "Catalogue.h"

namespace vistrel::marketsim {
namespace {

// Writes the reason only when the caller asked for one, and always returns false so callers can
// write `return Fail(...)`.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// The id of a num_iid given as a number or a string.
std::string IdText(const rapidjson::Value& v) {
  // Any other kind, including a double or an unsigned value beyond int64, yields an empty id.
  if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
  if (v.IsInt64()) return std::to_string(v.GetInt64());
  return {};
}

// Returns the items array of the first shop whose nick matches, creating an empty one when the
// entry has none, so add_items works on a shop listed without items.
rapidjson::Value* ShopItems(rapidjson::Document& doc, const std::string& nick) {
  auto shops = doc.FindMember("shops");
  if (shops == doc.MemberEnd() || !shops->value.IsArray()) return nullptr;
  for (auto& entry : shops->value.GetArray()) {
    if (!entry.IsObject() || MemberText(entry["shop"], "nick") != nick) continue;
    if (!entry.HasMember("items"))
      entry.AddMember("items", rapidjson::Value(rapidjson::kArrayType), doc.GetAllocator());
    return &entry["items"];
  }
  return nullptr;
}

// The items array holding the item and its index there; none when no shop lists it.
std::pair<rapidjson::Value*, rapidjson::SizeType> FindItem(rapidjson::Document& doc,
                                                           const std::string& id) {
  // Scans shops in file order and returns the first match, so when two shops list the same num_iid
  // only the earlier one is found.
  auto shops = doc.FindMember("shops");
  if (shops != doc.MemberEnd() && shops->value.IsArray())
    for (auto& entry : shops->value.GetArray()) {
      auto items = entry.FindMember("items");
      if (items == entry.MemberEnd() || !items->value.IsArray()) continue;
      for (rapidjson::SizeType i = 0; i < items->value.Size(); ++i)
        if (MemberText(items->value[i], "num_iid") == id) return {&items->value, i};
    }
  return {nullptr, 0};
}

// Sets each member of `from` except those named `skip` on `to`, replacing what it had.
void SetMembers(rapidjson::Value& to, const rapidjson::Value& from, const char* skip,
                rapidjson::Document::AllocatorType& a) {
  // Replacement is whole-value: a nested object given here replaces the old one rather than
  // merging into it, so {"location":{"city":"X"}} drops the old "state".
  for (const auto& m : from.GetObject()) {
    if (m.name == skip) continue;
    auto old = to.FindMember(m.name);
    if (old != to.MemberEnd())
      old->value.CopyFrom(m.value, a);
    else
      to.AddMember(rapidjson::Value(m.name, a), rapidjson::Value(m.value, a), a);
  }
}

// All new members are copied with the document's allocator so they outlive `v`.
bool AddItems(rapidjson::Document& doc, const rapidjson::Value& v, std::string* error) {
  auto& a = doc.GetAllocator();
  if (!v.IsObject() || !v.HasMember("items") || !v["items"].IsArray())
    return Fail(error, "\"add_items\" must be {\"shop\":NICK,\"items\":[...]}");
  const std::string nick = MemberText(v, "shop");
  rapidjson::Value* items = ShopItems(doc, nick);
  if (!items) return Fail(error, "add_items: unknown shop \"" + nick + "\"");
  for (const auto& given : v["items"].GetArray()) {
    if (!given.IsObject()) return Fail(error, "add_items: every item must be an object");
    rapidjson::Value item(rapidjson::kObjectType);
    // The source is copied first and the given members are laid over it. A copy therefore keeps
    // the source's num_iid unless "num_iid" is given too. Because FindItem searches the live
    // document, copy_of may name an item added earlier in the same command.
    if (given.HasMember("copy_of")) {
      const std::string of = IdText(given["copy_of"]);
      auto [list, index] = FindItem(doc, of);
      if (!list) return Fail(error, "add_items: copy_of names unknown item " + of);
      item.CopyFrom((*list)[index], a);
    }
    SetMembers(item, given, "copy_of", a);
    items->PushBack(item, a);
  }
  return true;
}

bool ChangeItems(rapidjson::Document& doc, const rapidjson::Value& v, std::string* error) {
  if (!v.IsArray()) return Fail(error, "\"change_items\" must be an array");
  for (const auto& change : v.GetArray()) {
    // "num_iid" is used only to find the item and is skipped when the members are set, so this
    // command cannot change an id.
    const std::string id = change.IsObject() ? MemberText(change, "num_iid") : std::string();
    auto [list, index] = FindItem(doc, id);
    if (!list) return Fail(error, "change_items: unknown item \"" + id + "\"");
    SetMembers((*list)[index], change, "num_iid", doc.GetAllocator());
  }
  return true;
}

bool RemoveItems(rapidjson::Document& doc, const rapidjson::Value& v, std::string* error) {
  if (!v.IsArray()) return Fail(error, "\"remove_items\" must be an array of num_iid");
  // Each id is looked up again after the previous erase, so indexes never go stale. An id named
  // twice removes two matching items, or fails once no match is left.
  for (const auto& idValue : v.GetArray()) {
    const std::string id = IdText(idValue);
    auto [list, index] = FindItem(doc, id);
    if (!list) return Fail(error, "remove_items: unknown item \"" + id + "\"");
    list->Erase(list->Begin() + index);
  }
  return true;
}

}  // namespace

// Must list exactly the names EditCatalogue dispatches.
bool IsCatalogueEdit(const std::string& name) {
  return name == "add_items" || name == "change_items" || name == "remove_items";
}

bool EditCatalogue(rapidjson::Document& doc, const std::string& command,
                   const rapidjson::Value& value, std::string* error) {
  if (command == "add_items") return AddItems(doc, value, error);
  if (command == "change_items") return ChangeItems(doc, value, error);
  if (command == "remove_items") return RemoveItems(doc, value, error);
  return Fail(error, "unknown catalogue command \"" + command + "\"");
}

}  // namespace vistrel::marketsim
