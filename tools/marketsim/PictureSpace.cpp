/*
 * Keeps the pictures sellers upload, in memory, and reports what each shop holds. SniffPicture
 * reads format and size from a file's first bytes. The TPictureSpace methods lock FLock, find or
 * create the shop by nick and go through Store, which gives each file a new id, a path under
 * /_space/ and a shared copy of its bytes in FFiles. Replacing a main or property picture also
 * drops the old bytes from FFiles, so FindFile serves only current files, and PublishedJson writes
 * the shops as JSON with addresses under a caller-given base.
 */
#include "PictureSpace.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

#include "ApiSign.h"

namespace vistrel::marketsim {

namespace {

using TWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Reads a big-endian 16-bit value; the caller must make sure at + 1 lies inside b.
int Big16(std::string_view b, size_t at) {
  return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

int Little16(std::string_view b, size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// The frame header's size, walking the segments; 0x0 when none comes before the data.
void JpegSize(std::string_view b, TPictureFacts& facts) {
  // Starts after the two-byte start-of-image marker; the comment segment the picture factory
  // inserts there is skipped like any other segment.
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return;
    const unsigned char marker = static_cast<unsigned char>(b[at + 1]);
    // A run of FF bytes before a marker is padding: step one byte and read the marker again.
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone with no length field, so only their two bytes are skipped.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    // End of image or start of scan: the data begins without a frame header, so width and height
    // stay 0.
    if (marker == 0xD9 || marker == 0xDA) return;
    const size_t length = static_cast<size_t>(Big16(b, at + 2));
    // Start-of-frame markers run from C0 to CF, minus C4, C8 and CC, which share the range but are
    // not frames.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    // After marker and length come one precision byte, then height and width of two bytes each:
    // height at at + 5, width at at + 7.
    if (frame && length >= 7 && at + 9 <= b.size()) {
      facts.Height = Big16(b, at + 5);
      facts.Width = Big16(b, at + 7);
      return;
    }
    // A length under 2 cannot cover its own field and would not move the walk forward, so it
    // stops.
    if (length < 2) return;
    at += 2 + length;
  }
}

std::string_view Extension(TPictureFormat format) {
  switch (format) {
    case TPictureFormat::Png:
      return "png";
    case TPictureFormat::Gif:
      return "gif";
    default:
      return "jpg";
  }
}

// Picture-space entries (picture true) give picture_id, picture_path and title; item pictures give
// id, url and position, plus properties for a property picture or is_major for a main one.
void WriteFile(TWriter& w, const TSpaceFile& f, const std::string& base, bool picture) {
  w.StartObject();
  w.Key(picture ? "picture_id" : "id");
  w.Int64(f.Id);
  w.Key(picture ? "picture_path" : "url");
  w.String(base + f.Path);
  if (picture) {
    w.Key("title");
    w.String(f.Title);
  } else if (!f.Properties.empty()) {
    w.Key("properties");
    w.String(f.Properties);
  }
  if (!picture) {
    w.Key("position");
    w.Int(f.Position);
  }
  if (!picture && f.Properties.empty()) {
    w.Key("is_major");
    w.Bool(f.Major);
  }
  w.Key("md5");
  w.String(f.Md5);
  w.Key("size");
  w.Uint64(f.Size);
  w.EndObject();
}

}  // namespace

std::optional<TPictureFacts> SniffPicture(std::string_view b) {
  TPictureFacts facts;
  // The signature alone decides the format; a JPEG with no frame header before its data still
  // sniffs as JPEG, with width and height 0.
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") {
    facts.Format = TPictureFormat::Jpeg;
    JpegSize(b, facts);
    return facts;
  }
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) {
    facts.Format = TPictureFormat::Png;
    // IHDR follows the 8-byte signature and its own 8-byte length and type; width fills bytes 16
    // to 19, height 20 to 23, and only the low two bytes of each are read.
    if (b.size() >= 24 && b.substr(12, 4) == "IHDR") {
      // Four-byte sizes; the platform's pictures never pass 65535 pixels.
      facts.Width = Big16(b, 18);
      facts.Height = Big16(b, 22);
    }
    return facts;
  }
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    facts.Format = TPictureFormat::Gif;
    if (b.size() >= 10) {
      facts.Width = Little16(b, 6);
      facts.Height = Little16(b, 8);
    }
    return facts;
  }
  return std::nullopt;
}

TPictureSpace::TShop& TPictureSpace::ShopOf(const std::string& nick, const std::string& userId) {
  // The shop is made on first use and its user id overwritten on every call, so the latest
  // caller's user id is the one item pictures are later stored under.
  TShop& shop = FShops[nick];
  shop.Nick = nick;
  shop.UserId = userId;
  return shop;
}

TPictureSpace::TItem* TPictureSpace::FindItem(const std::string& nick, const std::string& numIid) {
  auto shop = FShops.find(nick);
  if (shop == FShops.end()) return nullptr;
  for (auto& item : shop->second.Items)
    if (std::to_string(item.NumIid) == numIid) return &item;
  return nullptr;
}

TSpaceFile TPictureSpace::Store(const std::string& userId, const std::string& bytes,
                                const TPictureFacts& facts) {
  // Runs only inside methods that already hold FLock. Ids only grow, so a replaced file never
  // reuses a path: user 42's first PNG goes to /_space/42/10000001.png.
  TSpaceFile f;
  f.Id = FNextFile++;
  f.Path = "/_space/" + userId + "/" + std::to_string(f.Id) + "." +
           std::string(Extension(facts.Format));
  f.Md5 = Md5UpperHex(bytes);
  f.Size = bytes.size();
  f.Facts = facts;
  // The bytes sit behind a shared pointer, so a FindFile caller keeps its copy even after the file
  // is replaced or erased.
  FFiles[f.Path] = TBlob{std::string(PictureContentType(facts.Format)),
                         std::make_shared<const std::string>(bytes)};
  return f;
}

TSpaceFile TPictureSpace::AddPicture(const std::string& nick, const std::string& userId,
                                     const std::string& title, const std::string& bytes,
                                     const TPictureFacts& facts) {
  std::lock_guard lock(FLock);
  TShop& shop = ShopOf(nick, userId);
  TSpaceFile f = Store(userId, bytes, facts);
  f.Title = title;
  shop.Pictures.push_back(f);
  return f;
}

std::pair<int64_t, std::string> TPictureSpace::AddItem(const std::string& nick,
                                                       const std::string& userId,
                                                       const TParamList& fields) {
  std::lock_guard lock(FLock);
  TShop& shop = ShopOf(nick, userId);
  TItem item;
  item.NumIid = FNextItem++;
  item.Created = FormatBeijingTime(EpochSecondsNow());
  item.Fields = fields;
  shop.Items.push_back(item);
  return {item.NumIid, item.Created};
}

TImgResult TPictureSpace::AddItemImg(const std::string& nick, const std::string& numIid,
                                     const std::string& bytes, const TPictureFacts& facts,
                                     int position, bool major, TSpaceFile* stored) {
  std::lock_guard lock(FLock);
  TItem* item = FindItem(nick, numIid);
  if (!item) return TImgResult::NoItem;
  auto same = std::find_if(item->ItemImgs.begin(), item->ItemImgs.end(),
                           [&](const TSpaceFile& f) { return f.Position == position; });
  // A picture at a position already taken replaces it whatever the count; a new position is
  // refused once five main pictures are held.
  if (same == item->ItemImgs.end() && item->ItemImgs.size() >= kMaxMainPictures)
    return TImgResult::TooMany;
  TSpaceFile f = Store(FShops[nick].UserId, bytes, facts);
  f.Position = position;
  f.Major = major;
  if (same != item->ItemImgs.end()) {
    FFiles.erase(same->Path);
    *same = f;
  } else {
    item->ItemImgs.push_back(f);
  }
  // One major picture: the last one sent as major.
  if (major)
    for (auto& other : item->ItemImgs) other.Major = other.Id == f.Id;
  if (stored) *stored = f;
  return TImgResult::Ok;
}

TImgResult TPictureSpace::AddPropImg(const std::string& nick, const std::string& numIid,
                                     const std::string& properties, const std::string& bytes,
                                     const TPictureFacts& facts, int position,
                                     TSpaceFile* stored) {
  std::lock_guard lock(FLock);
  TItem* item = FindItem(nick, numIid);
  if (!item) return TImgResult::NoItem;
  // Property pictures have no limit, and the file is stored before the search, so every call takes
  // a new id.
  TSpaceFile f = Store(FShops[nick].UserId, bytes, facts);
  f.Position = position;
  f.Properties = properties;
  auto same = std::find_if(item->PropImgs.begin(), item->PropImgs.end(),
                           [&](const TSpaceFile& p) { return p.Properties == properties; });
  if (same != item->PropImgs.end()) {
    FFiles.erase(same->Path);
    *same = f;
  } else {
    item->PropImgs.push_back(f);
  }
  if (stored) *stored = f;
  return TImgResult::Ok;
}

std::shared_ptr<const std::string> TPictureSpace::FindFile(const std::string& path,
                                                           std::string* contentType) const {
  std::lock_guard lock(FLock);
  auto it = FFiles.find(path);
  if (it == FFiles.end()) return nullptr;
  if (contentType) *contentType = it->second.ContentType;
  return it->second.Bytes;
}

std::string TPictureSpace::PublishedJson(const std::string& nick, const std::string& base) const {
  std::lock_guard lock(FLock);
  rapidjson::StringBuffer buffer;
  TWriter w(buffer);
  auto writeShop = [&](const std::string& name, const TShop* shop) {
    w.StartObject();
    w.Key("shop");
    w.String(name);
    w.Key("items");
    w.StartArray();
    if (shop) {
      for (const auto& item : shop->Items) {
        w.StartObject();
        w.Key("num_iid");
        w.Int64(item.NumIid);
        w.Key("created");
        w.String(item.Created);
        w.Key("fields");
        w.StartObject();
        for (const auto& [k, v] : item.Fields) {
          w.Key(k.c_str(), static_cast<rapidjson::SizeType>(k.size()));
          w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
        }
        w.EndObject();
        w.Key("item_imgs");
        w.StartArray();
        for (const auto& f : item.ItemImgs) WriteFile(w, f, base, false);
        w.EndArray();
        w.Key("prop_imgs");
        w.StartArray();
        for (const auto& f : item.PropImgs) WriteFile(w, f, base, false);
        w.EndArray();
        w.EndObject();
      }
    }
    w.EndArray();
    w.Key("pictures");
    w.StartArray();
    if (shop)
      for (const auto& f : shop->Pictures) WriteFile(w, f, base, true);
    w.EndArray();
    w.EndObject();
  };
  // A nick with no shop still answers a shop object with empty items and pictures; an empty nick
  // wraps every shop, in nick order, under "shops".
  if (!nick.empty()) {
    auto it = FShops.find(nick);
    writeShop(nick, it == FShops.end() ? nullptr : &it->second);
  } else {
    w.StartObject();
    w.Key("shops");
    w.StartArray();
    for (const auto& [name, shop] : FShops) writeShop(name, &shop);
    w.EndArray();
    w.EndObject();
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace vistrel::marketsim
