/*
 * Checks each REST call in the platform's order and answers it in JSON. Handle refuses a repeated
 * parameter name, then checks the app key, method, timestamp, version, format, sign method and
 * signature, then the call rate. Only after that does it apply the fault plan's error or dispatch
 * to TPublishApi or the two read calls. Refuse counts each refusal against a known key in FStats.
 * Refusals before the key is known count as unknown keys or are not counted. The read calls find
 * items and shops in FCatalogue and write only the members that fields selects.
 */
#include "RestApi.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <map>
#include <set>

#include "ApiSign.h"

namespace vistrel::marketsim {

namespace {

using TWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Ten minutes in seconds, compared with the gap between the parsed timestamp and now.
constexpr int64_t kTimestampTolerance = 10 * 60;

TApiError Error(int code, std::string msg, std::string subCode = {}, std::string subMsg = {}) {
  return TApiError{code, std::move(msg), std::move(subCode), std::move(subMsg)};
}

TApiError MissingArgument(const std::string& name) {
  return Error(40, "Missing required arguments:" + name, "isv.missing-parameter:" + name,
               "缺少必选参数:" + name);
}

TApiError InvalidArgument(const std::string& name) {
  return Error(41, "Invalid arguments:" + name, "isv.invalid-parameter:" + name,
               "非法参数:" + name);
}

// The members a "fields" list asks for: plain names whole, "group.member" pairs per group.
struct TFieldSelection {
  std::set<std::string> Whole;
  std::map<std::string, std::set<std::string>> Parts;

  // Names are split on commas and trimmed, and empty entries are skipped. For example, "title,
  // item_img.url,item_img.id" gives Whole {title} and Parts {item_img: {url, id}}. Only the first
  // dot splits, so "a.b.c" puts "b.c" under group a.
  explicit TFieldSelection(const std::string& fields) {
    for (const std::string& raw : SplitText(fields, ',')) {
      std::string field(TrimText(raw));
      if (field.empty()) continue;
      size_t dot = field.find('.');
      if (dot == std::string::npos)
        Whole.insert(field);
      else
        Parts[field.substr(0, dot)].insert(field.substr(dot + 1));
    }
  }
  const std::set<std::string>* PartsOf(const std::string& group) const {
    auto it = Parts.find(group);
    return it == Parts.end() ? nullptr : &it->second;
  }
};

void WriteObjectPart(TWriter& w, const rapidjson::Value& object,
                     const std::set<std::string>& members) {
  w.StartObject();
  // Members come out in the object's order, not the selection's, and asked-for names the object
  // lacks are skipped.
  for (const auto& m : object.GetObject()) {
    if (!members.count(m.name.GetString())) continue;
    w.Key(m.name.GetString(), m.name.GetStringLength());
    m.value.Accept(w);
  }
  w.EndObject();
}

// Writes the chosen members of an item or shop. A list member such as "item_imgs" holds one
// member ("item_img") whose array elements are cut to the members asked for as
// "item_img.url" and so on; asking for "item_img" or "item_imgs" gives them whole.
void WriteSelected(TWriter& w, const rapidjson::Value& object, const TFieldSelection& sel) {
  static const std::map<std::string, std::string> kWrappers = {
      {"skus", "sku"}, {"item_imgs", "item_img"}, {"prop_imgs", "prop_img"}};
  w.StartObject();
  for (const auto& m : object.GetObject()) {
    std::string name(m.name.GetString(), m.name.GetStringLength());
    auto wrapper = kWrappers.find(name);
    std::string group = wrapper == kWrappers.end() ? name : wrapper->second;
    // A member goes whole if asked for by its own name or its group, so "item_imgs" and "item_img"
    // both copy item_imgs entirely.
    if (sel.Whole.count(name) || sel.Whole.count(group)) {
      w.Key(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
      m.value.Accept(w);
      continue;
    }
    const auto* parts = sel.PartsOf(group);
    // Dotted selection applies only to object members, so a scalar member named as "x.y" is left
    // out.
    if (!parts || !m.value.IsObject()) continue;
    w.Key(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    // Without a wrapper the object itself is cut to the parts, for example "location.city" on an
    // object member named location.
    if (wrapper == kWrappers.end()) {
      WriteObjectPart(w, m.value, *parts);
      continue;
    }
    w.StartObject();
    for (const auto& inner : m.value.GetObject()) {
      w.Key(inner.name.GetString(), inner.name.GetStringLength());
      // Inside a wrapper, each object element of an array is cut to the parts. Non-object elements
      // and non-array members pass unchanged.
      if (!inner.value.IsArray()) {
        inner.value.Accept(w);
        continue;
      }
      w.StartArray();
      for (const auto& element : inner.value.GetArray()) {
        if (element.IsObject())
          WriteObjectPart(w, element, *parts);
        else
          element.Accept(w);
      }
      w.EndArray();
    }
    w.EndObject();
  }
  w.EndObject();
}

std::string Reply(const char* responseName, const char* recordName, const rapidjson::Value& record,
                  const std::string& fields) {
  rapidjson::StringBuffer buffer;
  TWriter w(buffer);
  w.StartObject();
  w.Key(responseName);
  w.StartObject();
  w.Key(recordName);
  // The fields text is parsed afresh for each reply. If nothing matches, the record is an empty
  // object.
  WriteSelected(w, record, TFieldSelection(fields));
  w.EndObject();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

bool IsDecimal(const std::string& text) {
  // Eighteen digits at most, so stoll in ItemGet cannot overflow.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string TRestApi::ErrorJson(const TApiError& error) {
  rapidjson::StringBuffer buffer;
  TWriter w(buffer);
  w.StartObject();
  w.Key("error_response");
  w.StartObject();
  w.Key("code");
  w.Int(error.Code);
  w.Key("msg");
  w.String(error.Msg);
  // sub_code and sub_msg are left out when empty, so Error(21, "Missing method") yields only code
  // and msg.
  if (!error.SubCode.empty()) {
    w.Key("sub_code");
    w.String(error.SubCode);
  }
  if (!error.SubMsg.empty()) {
    w.Key("sub_msg");
    w.String(error.SubMsg);
  }
  w.EndObject();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string TRestApi::Refuse(const std::string& appKey, TApiError error) {
  // An empty appKey means no key is known yet, and such refusals are not counted per key.
  if (!appKey.empty()) FStats.CountError(appKey, error.Code);
  return ErrorJson(error);
}

std::string TRestApi::Handle(const TParamList& params, const TParamList& bytes,
                             const TFaultPlan& plan) {
  std::set<std::string> seen;
  // A repeated name is refused with code 41 before the app key is even read, and this refusal is
  // never counted.
  for (const auto& [name, value] : params)
    if (!seen.insert(name).second) return ErrorJson(InvalidArgument(name));

  const std::string* appKey = FindParam(params, "app_key");
  if (!appKey || appKey->empty()) {
    FStats.CountUnknownKey();
    return ErrorJson(
        Error(28, "Missing app key", "isv.missing-parameter:app_key", "缺少app_key参数"));
  }
  // Both a missing and an unknown key count as unknown-key requests. From here on, counts use the
  // AppKey of the stored record.
  auto key = FKeys.Find(*appKey);
  if (!key) {
    FStats.CountUnknownKey();
    return ErrorJson(Error(29, "Invalid app Key", "isv.appkey-not-exists", "应用不存在"));
  }
  const std::string& k = key->AppKey;
  FStats.CountKeyRequest(k);

  const std::string* method = FindParam(params, "method");
  if (!method || method->empty()) return Refuse(k, Error(21, "Missing method"));
  // The method is checked before the signature, so an unknown method is refused even when the
  // signature is also bad.
  if (*method != "taobao.item.get" && *method != "taobao.shop.get" &&
      !TPublishApi::Handles(*method))
    return Refuse(k, Error(22, "Invalid method", "isv.method-not-exists", "方法不存在:" + *method));

  const std::string* timestamp = FindParam(params, "timestamp");
  if (!timestamp || timestamp->empty()) return Refuse(k, Error(30, "Missing timestamp"));
  auto when = ParseBeijingTime(*timestamp);
  // A timestamp that cannot be parsed is always refused. The ten-minute window applies only while
  // FTimestampCheck is set.
  if (!when || (FTimestampCheck && std::llabs(*when - EpochSecondsNow()) > kTimestampTolerance))
    return Refuse(k, Error(31, "Invalid timestamp", "isv.invalid-timestamp",
                           "时间戳错误，与服务器时间（北京时间）相差超过10分钟"));

  const std::string* version = FindParam(params, "v");
  if (!version || version->empty()) return Refuse(k, Error(32, "Missing version"));
  if (*version != "2.0") return Refuse(k, Error(34, "Unsupported version", "", "只支持v=2.0"));

  const std::string* format = FindParam(params, "format");
  if (!format || *format != "json")
    return Refuse(k, Error(23, "Invalid format", "", "本服务只以format=json作答"));

  const std::string* signMethod = FindParam(params, "sign_method");
  if (!signMethod || signMethod->empty()) return Refuse(k, MissingArgument("sign_method"));
  if (*signMethod != "md5") return Refuse(k, InvalidArgument("sign_method"));

  const std::string* sign = FindParam(params, "sign");
  if (!sign || sign->empty()) return Refuse(k, Error(24, "Missing signature"));
  // Compared only after every other system parameter has passed. bytes does not go into
  // SignParams.
  if (*sign != SignParams(params, key->AppSecret))
    return Refuse(k, Error(25, "Invalid signature", "isv.invalid-signature", "签名无效"));

  // The rate check follows the signature, so calls refused earlier never reach TryCall.
  if (!FStats.TryCall(k, FKeys.LimitOf(*key)))
    return Refuse(k, Error(7, "App Call Limited", "accesscontrol.limited-by-app-access-count",
                           "This ban will last for 1 more seconds"));
  FStats.CountMethod(*method);
  // The fault plan's error replaces the answer only after the call has passed every check and been
  // counted for its method.
  if (plan.Error) return Refuse(k, *plan.Error);
  if (TPublishApi::Handles(*method)) {
    TPublishReply reply = FPublish.Handle(*method, params, bytes, k);
    return reply.Error ? Refuse(k, *reply.Error) : reply.Json;
  }
  return *method == "taobao.item.get" ? ItemGet(params, k) : ShopGet(params, k);
}

std::string TRestApi::ItemGet(const TParamList& params, const std::string& appKey) {
  const std::string* fields = FindParam(params, "fields");
  const std::string* numIid = FindParam(params, "num_iid");
  if (!numIid || numIid->empty()) return Refuse(appKey, MissingArgument("num_iid"));
  // num_iid is checked before fields, so a call missing both is refused for num_iid.
  if (!fields || fields->empty()) return Refuse(appKey, MissingArgument("fields"));
  if (!IsDecimal(*numIid)) return Refuse(appKey, InvalidArgument("num_iid"));
  // num_iid is normalised through stoll, so "000123" looks up "123".
  const rapidjson::Value* item = FCatalogue.FindItem(std::to_string(std::stoll(*numIid)));
  if (!item)
    return Refuse(appKey, Error(15, "Remote service error", "isv.item-not-exist:invalid-numIid",
                                "该宝贝不存在或已删除:" + *numIid));
  return Reply("item_get_response", "item", *item, *fields);
}

std::string TRestApi::ShopGet(const TParamList& params, const std::string& appKey) {
  const std::string* fields = FindParam(params, "fields");
  const std::string* nick = FindParam(params, "nick");
  if (!nick || nick->empty()) return Refuse(appKey, MissingArgument("nick"));
  if (!fields || fields->empty()) return Refuse(appKey, MissingArgument("fields"));
  const TShopEntry* shop = FCatalogue.FindShopByNick(*nick);
  if (!shop)
    return Refuse(appKey, Error(15, "Remote service error", "isv.shop-not-exist:invalid-shop",
                                "该用户没有开店:" + *nick));
  // The stored shop record is cut to the selected members, as items are.
  return Reply("shop_get_response", "shop", *shop->Shop, *fields);
}

}  // namespace vistrel::marketsim
