/*
 * Loads a JSON catalogue of shops, items, keys and pictures, validates it, and keeps the document
 * together with indexes that point into it. Adopt takes over the document first and then fills
 * FShops, FKeys and the maps from sid, nick and num_iid to shop positions and item values, so
 * those pointers stay valid only while FDoc is unchanged; Swap exchanges the document and indexes
 * together. Picture shapes come from the explicit "pictures" object and from image paths found in
 * any string under "shops", which get a default shape. The lookups then serve items, shops,
 * pictures and derived 160x160 thumbnails by key.
 */
#include "Catalogue.h"

#include <rapidjson/error/en.h>
#include <rapidjson/ostreamwrapper.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <sstream>

#include "SimRandom.h"

namespace vistrel::marketsim {

namespace {

// FindPicture derives a thumbnail from a known full picture whose path is the thumbnail path
// without this suffix.
constexpr std::string_view kThumbSuffix = "_160x160.jpg";

// Writes the text only when a destination was given and always returns false, so callers can
// return it directly.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Accepts an integer or a string holding nothing but an integer: "12" gives 12, while "12a" fails
// the length check and overflow throws and is caught; stoll skips leading blanks, so " 12" also
// gives 12.
std::optional<int64_t> MemberInt(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd()) return std::nullopt;
  if (it->value.IsInt64()) return it->value.GetInt64();
  if (it->value.IsString()) {
    try {
      size_t used = 0;
      int64_t v = std::stoll(it->value.GetString(), &used);
      if (used == it->value.GetStringLength()) return v;
    } catch (...) {
    }
  }
  return std::nullopt;
}

// Where(2, 5) gives "shops[2].items[5]" for error messages.
std::string Where(size_t shop, std::optional<size_t> item = std::nullopt) {
  std::string w = "shops[" + std::to_string(shop) + "]";
  if (item) w += ".items[" + std::to_string(*item) + "]";
  return w;
}

}  // namespace

// A non-object or a missing member gives ""; integers print in decimal, other numbers in default
// stream format, and booleans, null, arrays and objects give "".
std::string MemberText(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  auto it = object.FindMember(name);
  if (it == object.MemberEnd()) return {};
  const auto& v = it->value;
  if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
  if (v.IsInt64()) return std::to_string(v.GetInt64());
  if (v.IsUint64()) return std::to_string(v.GetUint64());
  if (v.IsNumber()) {
    std::ostringstream os;
    os << v.GetDouble();
    return os.str();
  }
  return {};
}

bool TCatalogue::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot read catalogue file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  if (!LoadText(text.str(), error)) {
    // The parse error is prefixed with the file path; the destination is checked again because
    // LoadText writes only into a non-null one.
    if (error) *error = "catalogue file " + path + ": " + *error;
    return false;
  }
  return true;
}

bool TCatalogue::LoadText(const std::string& text, std::string* error) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  if (doc.HasParseError())
    return Fail(error, std::string("not JSON: ") +
                           rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
                           std::to_string(doc.GetErrorOffset()));
  return Adopt(std::move(doc), error);
}

bool TCatalogue::Adopt(rapidjson::Document document, std::string* error) {
  // The document is moved in before indexing so every stored pointer refers to FDoc's own values.
  FDoc = std::move(document);
  FShops.clear();
  FKeys.clear();
  FItems.clear();
  FSids.clear();
  FNicks.clear();
  FPictures.clear();
  if (!FDoc.IsObject()) return Fail(error, "the catalogue must be a JSON object");

  auto keys = FDoc.FindMember("keys");
  if (keys != FDoc.MemberEnd()) {
    if (!keys->value.IsArray()) return Fail(error, "\"keys\" must be an array");
    for (const auto& k : keys->value.GetArray()) {
      TKeyInfo key{MemberText(k, "app_key"), MemberText(k, "app_secret"),
                   MemberInt(k, "call_limit").value_or(-1)};
      if (key.AppKey.empty() || key.AppSecret.empty())
        return Fail(error, "every key needs \"app_key\" and \"app_secret\"");
      FKeys.push_back(std::move(key));
    }
  }

  auto shops = FDoc.FindMember("shops");
  if (shops == FDoc.MemberEnd() || !shops->value.IsArray())
    return Fail(error, "\"shops\" must be an array");
  for (size_t s = 0; s < shops->value.Size(); ++s) {
    const auto& entry = shops->value[s];
    if (!entry.IsObject()) return Fail(error, Where(s) + " must be an object");
    auto shop = entry.FindMember("shop");
    if (shop == entry.MemberEnd() || !shop->value.IsObject())
      return Fail(error, Where(s) + ": \"shop\" object missing");
    TShopEntry se;
    se.Shop = &shop->value;
    se.Nick = MemberText(shop->value, "nick");
    auto sid = MemberInt(shop->value, "sid");
    // The sid is checked before the nick, so a shop missing both reports the sid.
    if (!sid || *sid <= 0) return Fail(error, Where(s) + ": \"sid\" must be a positive number");
    if (se.Nick.empty()) return Fail(error, Where(s) + ": \"nick\" missing");
    se.Sid = *sid;
    // The stored index s equals the shop's position in FShops, because every shop that passes is
    // appended in order and any failure ends the load.
    if (!FSids.emplace(se.Sid, s).second) return Fail(error, Where(s) + ": sid repeated");
    if (!FNicks.emplace(se.Nick, s).second) return Fail(error, Where(s) + ": nick repeated");
    auto items = entry.FindMember("items");
    if (items != entry.MemberEnd()) {
      if (!items->value.IsArray()) return Fail(error, Where(s) + ": \"items\" must be an array");
      for (size_t i = 0; i < items->value.Size(); ++i) {
        const auto& item = items->value[i];
        if (!item.IsObject()) return Fail(error, Where(s, i) + " must be an object");
        auto id = MemberInt(item, "num_iid");
        if (!id || *id <= 0)
          return Fail(error, Where(s, i) + ": \"num_iid\" must be a positive number");
        // Items are keyed by the decimal text of the parsed id, so a string "7" and the number 7
        // collide as a repeat.
        if (!FItems.emplace(std::to_string(*id), std::make_pair(s, &item)).second)
          return Fail(error, Where(s, i) + ": num_iid " + std::to_string(*id) + " repeated");
        se.Items.push_back(&item);
      }
    }
    FShops.push_back(std::move(se));
  }

  // Each explicit picture starts from a format read from its path and a seed hashed from its path;
  // an object value may override format, size, seed and the large flag.
  auto pictures = FDoc.FindMember("pictures");
  if (pictures != FDoc.MemberEnd()) {
    if (!pictures->value.IsObject()) return Fail(error, "\"pictures\" must be an object");
    for (const auto& p : pictures->value.GetObject()) {
      std::string path(p.name.GetString(), p.name.GetStringLength());
      TPictureInfo shape;
      shape.Format = PictureFormatOfPath(path);
      shape.Seed = static_cast<uint32_t>(HashText(path));
      if (p.value.IsObject()) {
        if (auto f = PictureFormatOfName(MemberText(p.value, "format"))) shape.Format = *f;
        shape.Width = static_cast<int>(MemberInt(p.value, "width").value_or(shape.Width));
        shape.Height = static_cast<int>(MemberInt(p.value, "height").value_or(shape.Height));
        shape.Seed = static_cast<uint32_t>(MemberInt(p.value, "seed").value_or(shape.Seed));
        auto large = p.value.FindMember("large");
        shape.Large = large != p.value.MemberEnd() && large->value.IsTrue();
      }
      // The range check also applies to shapes left at their defaults.
      if (shape.Width <= 0 || shape.Height <= 0 || shape.Width > 4000 || shape.Height > 4000)
        return Fail(error, "picture " + path + ": width and height must be 1 to 4000");
      FPictures[path] = shape;
    }
  }
  // Runs after the explicit pictures are read, so a path already known keeps its explicit shape.
  RegisterPicturesIn(shops->value);
  return true;
}

// Walks the whole JSON tree; in each string, every occurrence of kBaseToken followed by "/img/"
// yields a path that starts after the token and stops at the first quote, blank, bracket, '?' or
// '#'. For example "/img/a.jpg?x=1" after the token registers "/img/a.jpg".
void TCatalogue::RegisterPicturesIn(const rapidjson::Value& value) {
  if (value.IsObject()) {
    for (const auto& m : value.GetObject()) RegisterPicturesIn(m.value);
  } else if (value.IsArray()) {
    for (const auto& v : value.GetArray()) RegisterPicturesIn(v);
  } else if (value.IsString()) {
    std::string_view text(value.GetString(), value.GetStringLength());
    std::string marker = std::string(kBaseToken) + "/img/";
    for (size_t pos = text.find(marker); pos != std::string_view::npos;
         pos = text.find(marker, pos + 1)) {
      size_t start = pos + kBaseToken.size();
      size_t end = text.find_first_of("?#\"' <>()\r\n\t", start);
      std::string path(text.substr(start, end == std::string_view::npos ? end : end - start));
      // FindPicture also matches a thumbnail of a known picture, so such thumbnails are never
      // registered on their own.
      if (FindPicture(path)) continue;
      TPictureInfo shape;
      shape.Format = PictureFormatOfPath(path);
      shape.Seed = static_cast<uint32_t>(HashText(path));
      FPictures.emplace(std::move(path), shape);
    }
  }
}

void TCatalogue::Swap(TCatalogue& other) noexcept {
  // The document's values live in its allocator, which the swap hands over whole, so the
  // indexes stay valid on their new side.
  FDoc.Swap(other.FDoc);
  FShops.swap(other.FShops);
  FKeys.swap(other.FKeys);
  FItems.swap(other.FItems);
  FSids.swap(other.FSids);
  FNicks.swap(other.FNicks);
  FPictures.swap(other.FPictures);
}

// Writes compact JSON and a newline, and reports the stream's state after flushing.
bool TCatalogue::DumpTo(std::ostream& out) const {
  rapidjson::OStreamWrapper stream(out);
  rapidjson::Writer<rapidjson::OStreamWrapper> writer(stream);
  FDoc.Accept(writer);
  out << '\n';
  out.flush();
  return static_cast<bool>(out);
}

std::string TCatalogue::DumpText() const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  FDoc.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// Only nicks, sids, shop and item titles and app keys are listed; the sid and num_iid are written
// as strings.
std::string TCatalogue::SummaryJson() const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("shops");
  w.StartArray();
  for (const auto& shop : FShops) {
    w.StartObject();
    w.Key("nick");
    w.String(shop.Nick);
    w.Key("sid");
    w.String(std::to_string(shop.Sid));
    w.Key("title");
    w.String(MemberText(*shop.Shop, "title"));
    w.Key("items");
    w.StartArray();
    for (const auto* item : shop.Items) {
      w.StartObject();
      w.Key("num_iid");
      w.String(MemberText(*item, "num_iid"));
      w.Key("title");
      w.String(MemberText(*item, "title"));
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("app_keys");
  w.StartArray();
  for (const auto& key : FKeys) w.String(key.AppKey);
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

const rapidjson::Value* TCatalogue::FindItem(std::string_view numIid) const {
  auto it = FItems.find(std::string(numIid));
  // The map value pairs the owning shop's index with the item's JSON value.
  return it == FItems.end() ? nullptr : it->second.second;
}

const TShopEntry* TCatalogue::ShopOfItem(std::string_view numIid) const {
  auto it = FItems.find(std::string(numIid));
  return it == FItems.end() ? nullptr : &FShops[it->second.first];
}

const TShopEntry* TCatalogue::FindShopBySid(int64_t sid) const {
  auto it = FSids.find(sid);
  return it == FSids.end() ? nullptr : &FShops[it->second];
}

const TShopEntry* TCatalogue::FindShopByNick(std::string_view nick) const {
  auto it = FNicks.find(std::string(nick));
  return it == FNicks.end() ? nullptr : &FShops[it->second];
}

std::optional<TPictureInfo> TCatalogue::FindPicture(std::string_view path) const {
  auto it = FPictures.find(std::string(path));
  if (it != FPictures.end()) return it->second;
  // The size check keeps a path equal to the bare suffix from matching. "/img/a.jpg_160x160.jpg"
  // looks up "/img/a.jpg" and, if found, answers 160x160 with the full picture's seed and the
  // default format.
  if (path.size() > kThumbSuffix.size() && path.ends_with(kThumbSuffix)) {
    auto full = FPictures.find(std::string(path.substr(0, path.size() - kThumbSuffix.size())));
    if (full != FPictures.end()) {
      TPictureInfo thumb;
      thumb.Width = thumb.Height = 160;
      thumb.Seed = full->second.Seed;
      return thumb;
    }
  }
  return std::nullopt;
}

}  // namespace vistrel::marketsim
