#pragma once
#include <rapidjson/document.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Pictures.h"

namespace vistrel::marketsim {

// Strings of a catalogue write the stand-in's own address as this token; it becomes
// "http://127.0.0.1:PORT" when a page or reply is served.
inline constexpr std::string_view kBaseToken = "{base}";

struct TKeyInfo {
  std::string AppKey;
  std::string AppSecret;
  int64_t CallLimit = -1;  // -1: the server-wide limit
};

struct TShopEntry {
  int64_t Sid = 0;
  std::string Nick;
  const rapidjson::Value* Shop = nullptr;  // the shop object as taobao.shop.get answers it
  std::vector<const rapidjson::Value*> Items;
};

// Every shop, item, picture and key the stand-in serves. The server reads it under a shared lock
// and changes it (the /_control catalogue commands) only by swapping in a checked new one.
//
// File form: {"format":"vistrel-marketsim-catalogue","version":1,
//   "keys":[{"app_key","app_secret","call_limit"?}],
//   "shops":[{"shop":{"sid","nick",...},"items":[{"num_iid",...}, ...]}],
//   "pictures":{"/img/...":{"format","width","height","seed","large"?}}}
// Items and shops are held as the platform sends them. Every "{base}/img/..." address found in
// a string is a picture even when "pictures" does not list it.
class TCatalogue {
 public:
  bool LoadText(const std::string& text, std::string* error);
  bool LoadFile(const std::string& path, std::string* error);
  bool Adopt(rapidjson::Document document, std::string* error);

  // The catalogue in its file form.
  const rapidjson::Document& Document() const { return FDoc; }
  // Exchanges the whole contents; what either side handed out points into the other's now.
  void Swap(TCatalogue& other) noexcept;

  std::string DumpText() const;
  // The same text, written straight to a stream (a big catalogue is not held twice).
  bool DumpTo(std::ostream& out) const;
  // Shops with nick, sid, title and their items' ids and titles; no secrets.
  std::string SummaryJson() const;

  const std::vector<TShopEntry>& Shops() const { return FShops; }
  const std::vector<TKeyInfo>& Keys() const { return FKeys; }
  const rapidjson::Value* FindItem(std::string_view numIid) const;
  const TShopEntry* FindShopBySid(int64_t sid) const;
  const TShopEntry* FindShopByNick(std::string_view nick) const;
  const TShopEntry* ShopOfItem(std::string_view numIid) const;
  // A picture by the path of its address (no query); a "_160x160.jpg" thumbnail of a known
  // picture is known too.
  std::optional<TPictureInfo> FindPicture(std::string_view path) const;
  size_t ItemCount() const { return FItems.size(); }

 private:
  void RegisterPicturesIn(const rapidjson::Value& value);

  rapidjson::Document FDoc;
  std::vector<TShopEntry> FShops;
  std::vector<TKeyInfo> FKeys;
  std::unordered_map<std::string, std::pair<size_t, const rapidjson::Value*>> FItems;
  std::unordered_map<int64_t, size_t> FSids;
  std::unordered_map<std::string, size_t> FNicks;
  std::unordered_map<std::string, TPictureInfo> FPictures;
};

// The text of a JSON number or string member ("" when absent or of another kind).
std::string MemberText(const rapidjson::Value& object, const char* name);

}  // namespace vistrel::marketsim
