/*
 * Answers the five publishing calls once the key and signature have passed. Handle checks the
 * session through FSessions, then sends the call to one handler by method name. Each handler
 * checks its parameters in a fixed order, stores through FSpace, and builds its JSON with Reply,
 * which nests the members a lambda writes inside a response object and a record object. A refusal
 * is a TPublishReply whose Error is set and whose Json is empty. Each handler returns the first
 * refusal it meets, so the order of its checks decides which error a client sees. TitleUnits,
 * CharCount and IsPriceInRange apply the platform's title, description and price limits.
 */
#include "PublishApi.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <functional>
#include <set>

#include "ApiSign.h"
#include "Catalogue.h"

namespace vistrel::marketsim {

namespace {

using TWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Builds a refusal with an empty Json. Handle's caller turns its Error into the error reply.
TPublishReply Refusal(int code, std::string msg, std::string subCode, std::string subMsg) {
  return {TApiError{code, std::move(msg), std::move(subCode), std::move(subMsg)}, {}};
}

// Code 40 for an absent parameter: the name is appended to msg, sub_code and sub_msg alike.
TPublishReply Missing(const std::string& name) {
  return Refusal(40, "Missing required arguments:" + name, "isv.missing-parameter:" + name,
                 "缺少必选参数:" + name);
}

// Values the platform rejects come back as code 15 with sub_code "isv.invalid-parameter:" plus the
// name, and the caller supplies the sub_msg.
TPublishReply Invalid(const std::string& name, const std::string& subMsg) {
  return Refusal(15, "Remote service error", "isv.invalid-parameter:" + name, subMsg);
}

// Used both when num_iid is not all digits and when the space finds no such item for this seller,
// so a client sees the same refusal in both cases.
TPublishReply NoItem(const std::string& numIid) {
  return Refusal(15, "Remote service error", "isv.item-not-exist",
                 "宝贝不存在或不属于当前卖家:" + numIid);
}

// An absent parameter reads as empty, so every caller treats absent and empty alike.
std::string Text(const TParamList& params, const char* name) {
  const std::string* v = FindParam(params, name);
  return v ? *v : std::string();
}

// The picture bytes of a call, checked as the platform checks them.
TPublishReply CheckPicture(const TParamList& bytes, const char* name, TPictureFacts* facts,
                           const std::string** picture) {
  *picture = FindParam(bytes, name);
  // Presence is checked first, then size against kMaxPictureBytes before any sniffing, so an
  // oversized file is refused for size even if its type would also fail. On success, facts holds
  // what SniffPicture found and *picture points into bytes.
  if (!*picture) return Missing(name);
  if ((*picture)->size() > TPublishApi::kMaxPictureBytes)
    return Invalid("img-size", "图片大小不能超过3M");
  auto sniffed = SniffPicture(**picture);
  if (!sniffed) return Invalid("img-type", "图片类型不支持");
  *facts = *sniffed;
  // A reply with no Error means the picture passed, and callers test refused.Error for that.
  return {};
}

// A whole number from 0 up, as the platform reads positions.
std::optional<int> Position(const std::string& text) {
  // An absent or empty position counts as 0.
  if (text.empty()) return 0;
  // Six digits at most keeps stoi well inside int, and a sign, space or dot is refused. For
  // example, "007" gives 7, while "-1" and "1.0" give nullopt.
  if (text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(text);
}

// Non-empty, digits only, at most 18 of them, so the value fits a signed 64-bit integer. Used for
// num_iid and for both halves of properties.
bool IsDigits(const std::string& text) {
  return !text.empty() && text.size() <= 18 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// Produces {response:{record:{…}}} with the members the lambda writes. For example, Reply("a",
// "b", f) yields {"a":{"b":{…}}}.
std::string Reply(const char* response, const char* record,
                  const std::function<void(TWriter&)>& members) {
  rapidjson::StringBuffer buffer;
  TWriter w(buffer);
  w.StartObject();
  w.Key(response);
  w.StartObject();
  w.Key(record);
  w.StartObject();
  members(w);
  w.EndObject();
  w.EndObject();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Prefixes the stored path with kBaseToken, the token TPublishReply's comment says addresses
// carry.
std::string Url(const TSpaceFile& f) { return std::string(kBaseToken) + f.Path; }

}  // namespace

// ASCII bytes count one and each non-continuation lead byte counts two, while continuation bytes
// (10xxxxxx) add nothing. For example, "ab中" is 1+1+2 = 4 units.
size_t TitleUnits(const std::string& utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if (c < 0x80)
      units += 1;
    else if ((c & 0xC0) != 0x80)
      units += 2;
  }
  return units;
}

// Counts every byte that is not a UTF-8 continuation byte, so "ab中" gives 3. Malformed input is
// counted the same way, not rejected.
size_t CharCount(const std::string& utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

bool IsPriceInRange(const std::string& text) {
  size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Splits at the first dot. The whole part must be digits, and a dot must be followed by at least
  // one digit, so "1.", ".5", "1e3" and a second dot are all refused.
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos) return false;
  if (dot != std::string::npos &&
      (fraction.empty() || fraction.find_first_not_of("0123456789") != std::string::npos))
    return false;
  // Leading zeros are dropped, so "0001" counts as one digit. More than nine digits left means at
  // least 1000000000, above the cap.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.size() > 9) return false;  // above 100000000 whatever follows
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // Trailing zeros are dropped first, so "1.5000000000" still passes, while nine or more
  // significant fraction digits are refused.
  if (fraction.size() > 8) return false;  // finer than the platform keeps
  // In units of 10^-8, exactly: at most 10^17, well inside 64 bits.
  int64_t value = (whole.empty() ? 0 : std::stoll(whole)) * 100000000;
  // Example "0.01": whole becomes empty and gives 0, and fraction "01" is padded to "01000000" =
  // 1000000, exactly the lower bound. "100000000" gives 10^16, the upper bound.
  if (!fraction.empty()) value += std::stoll(fraction + std::string(8 - fraction.size(), '0'));
  return value >= 1000000 && value <= int64_t{100000000} * 100000000;
}

// The set of publishing methods. RestApi uses it both to accept a method name and to route the
// call here.
bool TPublishApi::Handles(const std::string& method) {
  static const std::set<std::string> kMethods = {
      "taobao.user.seller.get", "taobao.picture.upload", "taobao.item.add",
      "taobao.item.img.upload", "taobao.item.propimg.upload"};
  return kMethods.count(method) > 0;
}

TPublishReply TPublishApi::Handle(const std::string& method, const TParamList& params,
                                  const TParamList& bytes, const std::string& appKey) {
  TShopSession owner;
  // The session is checked before any parameter, so a bad session is refused with 26 or 27
  // whatever else is wrong. Unknown and OtherKey give the same refusal.
  switch (FSessions.Check(Text(params, "session"), appKey, &owner)) {
    case TSessionCheck::Missing:
      return Refusal(26, "Missing session", "", "缺少session参数");
    case TSessionCheck::Unknown:
    case TSessionCheck::OtherKey:
      return Refusal(27, "Invalid session", "invalid-sessionkey", "session不存在或不属于这个应用");
    case TSessionCheck::Expired:
      return Refusal(27, "Invalid session", "session-expired", "session已过期，请重新授权");
    case TSessionCheck::Ok:
      break;
  }
  if (method == "taobao.user.seller.get") return SellerGet(owner);
  if (method == "taobao.picture.upload") return PictureUpload(owner, params, bytes);
  if (method == "taobao.item.add") return ItemAdd(owner, params);
  if (method == "taobao.item.img.upload") return ItemImgUpload(owner, params, bytes);
  // Every other method falls through to PropImgUpload, so Handle relies on the caller having
  // checked Handles first.
  return PropImgUpload(owner, params, bytes);
}

TPublishReply TPublishApi::SellerGet(const TShopSession& owner) {
  return {std::nullopt, Reply("user_seller_get_response", "user", [&](TWriter& w) {
            w.Key("user_id");
            // user_id is written as a JSON number parsed from the session's UserId text.
            w.Int64(std::stoll(owner.UserId));
            w.Key("nick");
            w.String(owner.Nick);
          })};
}

TPublishReply TPublishApi::PictureUpload(const TShopSession& owner, const TParamList& params,
                                         const TParamList& bytes) {
  TPictureFacts facts;
  const std::string* picture = nullptr;
  // The picture is checked before the title, so a call missing both is refused for img.
  if (auto refused = CheckPicture(bytes, "img", &facts, &picture); refused.Error) return refused;
  const std::string title = Text(params, "image_input_title");
  if (title.empty()) return Missing("image_input_title");
  // Nothing is stored until both checks pass. The reply echoes the stored title and size, plus the
  // sniffed dimensions as text such as "800x600".
  TSpaceFile f = FSpace.AddPicture(owner.Nick, owner.UserId, title, *picture, facts);
  return {std::nullopt, Reply("picture_upload_response", "picture", [&](TWriter& w) {
            w.Key("picture_id");
            w.Int64(f.Id);
            w.Key("picture_path");
            w.String(Url(f));
            w.Key("title");
            w.String(f.Title);
            w.Key("sizes");
            w.Uint64(f.Size);
            w.Key("pixel");
            w.String(std::to_string(facts.Width) + "x" + std::to_string(facts.Height));
          })};
}

TPublishReply TPublishApi::ItemAdd(const TShopSession& owner, const TParamList& params) {
  // Checks run in the order cid, title, desc, price, approve_status, list_time. Only cid is
  // refused with code 41.
  if (Text(params, "cid").empty())
    return Refusal(41, "Invalid arguments:cid", "isv.missing-parameter:cid", "缺少类目cid");
  // An absent title or desc counts as 0 and passes, but an absent price fails IsPriceInRange.
  if (TitleUnits(Text(params, "title")) > kMaxTitleUnits)
    return Invalid("title", "标题不能超过60个字符（一个汉字算两个）");
  if (CharCount(Text(params, "desc")) > kMaxDescChars)
    return Invalid("desc", "描述不能超过25000个字符");
  if (!IsPriceInRange(Text(params, "price")))
    return Invalid("price", "价格必须是0.01到100000000之间的数字");
  const std::string status = Text(params, "approve_status");
  // An empty status is allowed; otherwise only onsale or instock are accepted.
  if (!status.empty() && status != "onsale" && status != "instock")
    return Invalid("approve_status", "上架状态只能是onsale或instock");
  const std::string listTime = Text(params, "list_time");
  if (!listTime.empty()) {
    auto when = ParseBeijingTime(listTime);
    // A list time is refused when it cannot be parsed, is not later than now, or comes with
    // instock.
    if (status == "instock" || !when || *when <= EpochSecondsNow())
      return Invalid("list_time", "定时上架时间必须晚于现在，且只用于出售中的宝贝");
  }
  // System parameters are dropped, and every other parameter, including unknown names, is stored
  // with the item in call order.
  static const std::set<std::string> kSystem = {"method", "app_key", "timestamp", "format", "v",
                                                "sign_method", "sign", "session"};
  TParamList fields;
  for (const auto& p : params)
    if (!kSystem.count(p.first)) fields.push_back(p);
  auto [numIid, created] = FSpace.AddItem(owner.Nick, owner.UserId, fields);
  // The new id and the created text from AddItem are echoed as they are.
  return {std::nullopt, Reply("item_add_response", "item", [&, id = numIid](TWriter& w) {
            w.Key("num_iid");
            w.Int64(id);
            w.Key("created");
            w.String(created);
          })};
}

TPublishReply TPublishApi::ItemImgUpload(const TShopSession& owner, const TParamList& params,
                                         const TParamList& bytes) {
  const std::string numIid = Text(params, "num_iid");
  // Order: num_iid present, position well formed, picture checked, then num_iid digits. So a
  // non-numeric num_iid is refused as no item only after the picture passes.
  if (numIid.empty()) return Missing("num_iid");
  auto position = Position(Text(params, "position"));
  if (!position) return Invalid("position", "图片位置必须是不小于0的整数");
  TPictureFacts facts;
  const std::string* picture = nullptr;
  if (auto refused = CheckPicture(bytes, "image", &facts, &picture); refused.Error)
    return refused;
  if (!IsDigits(numIid)) return NoItem(numIid);
  // Only the exact text "true" marks a main picture.
  const bool major = Text(params, "is_major") == "true";
  TSpaceFile f;
  // TooMany is reported against position, with the limit of five main pictures that its message
  // names.
  switch (FSpace.AddItemImg(owner.Nick, numIid, *picture, facts, *position, major, &f)) {
    case TImgResult::NoItem:
      return NoItem(numIid);
    case TImgResult::TooMany:
      return Invalid("position", "主图不能超过5张");
    case TImgResult::Ok:
      break;
  }
  return {std::nullopt, Reply("item_img_upload_response", "item_img", [&](TWriter& w) {
            w.Key("id");
            w.Int64(f.Id);
            w.Key("url");
            w.String(Url(f));
            w.Key("position");
            w.Int(f.Position);
          })};
}

TPublishReply TPublishApi::PropImgUpload(const TShopSession& owner, const TParamList& params,
                                         const TParamList& bytes) {
  const std::string numIid = Text(params, "num_iid");
  if (numIid.empty()) return Missing("num_iid");
  const std::string properties = Text(params, "properties");
  if (properties.empty()) return Missing("properties");
  // Properties must be digits, a colon, then digits, such as "1627207:28326". Text like "1627207:"
  // or "a:b" is refused.
  size_t colon = properties.find(':');
  if (colon == std::string::npos || !IsDigits(properties.substr(0, colon)) ||
      !IsDigits(properties.substr(colon + 1)))
    return Invalid("properties", "属性必须是“属性ID:属性值ID”");
  auto position = Position(Text(params, "position"));
  if (!position) return Invalid("position", "图片位置必须是不小于0的整数");
  TPictureFacts facts;
  const std::string* picture = nullptr;
  if (auto refused = CheckPicture(bytes, "image", &facts, &picture); refused.Error)
    return refused;
  if (!IsDigits(numIid)) return NoItem(numIid);
  TSpaceFile f;
  // Only NoItem leads to a refusal here. The reply echoes the properties the space stored.
  if (FSpace.AddPropImg(owner.Nick, numIid, properties, *picture, facts, *position, &f) ==
      TImgResult::NoItem)
    return NoItem(numIid);
  return {std::nullopt, Reply("item_propimg_upload_response", "prop_img", [&](TWriter& w) {
            w.Key("id");
            w.Int64(f.Id);
            w.Key("url");
            w.String(Url(f));
            w.Key("properties");
            w.String(f.Properties);
          })};
}

}  // namespace vistrel::marketsim
