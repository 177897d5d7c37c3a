/*
 * Turns a seller's API key and pasted authorization into a stored session for one of the seller's
 * own shops. The key's secret is read from the key pool, deciphered and captured in a platform
 * maker. A pasted callback address is checked and yields the session and its expiry. The platform
 * is asked whose shop the session opens, that answer is compared with the shop the page named, and
 * only then is the shop saved. AuthorizeShop runs these steps in that order and stops at the first
 * failure, so nothing is stored unless every earlier step passed.
 */
#include "publish/ShopAuth.h"

#include <algorithm>
#include <vector>

#include "api/AppKeyTable.h"
#include "api/AuthorizeCallback.h"
#include "core/CommonFuncs.h"
#include "core/DateTime.h"
#include "core/SecretCipher.h"
#include "core/dmData.h"

namespace vistrel {

std::string ShopClockNow() { return TDateTime::Now().ToString(); }

// TDateTime counts days, so seconds are divided by 86400: 7200 seconds adds 0.0833 of a day, two
// hours.
std::string ShopClockIn(int64_t seconds) {
  return TDateTime{TDateTime::Now().Value + static_cast<double>(seconds) / 86400.0}.ToString();
}

bool AppKeySecretOf(TdmData& data, const std::string& appkey, std::string& secret,
                    std::string* error) {
  std::vector<TAppKeyRow> rows;
  std::string why;
  if (!ListAppKeys(data, rows, &why)) {
    if (error) *error = "读取淘宝接口密钥失败：" + why;
    return false;
  }
  for (const TAppKeyRow& row : rows) {
    // Only the key asked for is trimmed before comparing, so a stored key must match it exactly.
    if (row.appkey != TrimStr(appkey)) continue;
    TAppKeyRow found;
    std::string enciphered;
    if (!FindAppKey(data, row.apiId, found, &enciphered, &why)) break;
    secret = DecryptHexStr(enciphered);
    // The cipher's zero fill comes back with the text; a typed secret never holds a zero byte.
    secret.erase(std::min(secret.find('\0'), secret.size()));
    return true;
  }
  if (error)
    *error =
        "接口ID " + appkey + " 不在淘宝接口密钥中，请先用“淘宝接口设置”（keys add）添加这个密钥";
  return false;
}

TPlatformMaker PlatformMakerFor(TdmData& data, const std::string& appkey, std::string* error) {
  std::string secret;
  if (!AppKeySecretOf(data, appkey, secret, error)) return {};
  const std::string key = TrimStr(appkey);
  // The deciphered secret is captured by value, so each worker's call builds its own publisher
  // without going back to the store.
  return [key, secret] { return MakeTaobaoPublisher(key, secret); };
}

bool SessionFromPasted(const std::string& pasted, const std::string& callbackBase,
                       const std::string& appkey, const std::string& appsecret,
                       std::string& session, std::string& expires, std::string* error,
                       std::string* pageNick) {
  const std::string text = TrimStr(pasted);
  // Anything not starting with an http or https scheme is taken as the session itself, and expires
  // and pageNick are left untouched.
  if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) {
    session = text;
    return true;
  }
  const TAuthorizeResult r = ParseAuthorizeCallback(text, callbackBase, TrimStr(appkey), appsecret);
  if (!r.ok) {
    if (error) *error = "授权返回的地址不能用：" + r.error;
    return false;
  }
  session = r.session;
  // An expiry given by the caller wins; the address's expires_in is used only when none was given
  // and it is positive.
  if (expires.empty() && r.expires_in > 0) expires = ShopClockIn(r.expires_in);
  if (pageNick) *pageNick = r.nick;
  return true;
}

bool PageNamesOwner(const std::string& pageNick, const TSessionOwner& owner, std::string* error) {
  if (pageNick.empty() || pageNick == owner.Nick) return true;
  if (error) *error = "授权页回答的店铺 " + pageNick + " 与平台回答的店铺 " + owner.Nick + " 不同";
  return false;
}

std::string ExpiredSessionText(const TOwnShop& shop) {
  return "店铺 " + shop.nick + " 的授权已于 " + shop.expires + " 过期，请重新授权";
}

bool SessionOwnerOf(IPublishPlatform& platform, const std::string& session, TSessionOwner& owner,
                    std::string* error) {
  // The owner is emptied first, so a refused session never leaves an earlier shop's names behind.
  owner = {};
  const TPlatformReply reply = platform.SellerOf(TrimStr(session), owner);
  if (error && !reply.Ok) *error = "授权码无法使用：" + reply.Text;
  if (!reply.Ok) return false;
  // Both names are needed, since KeepShopSession stores the nick and the user id together.
  if (owner.Nick.empty() || owner.UserId.empty()) {
    if (error) *error = "平台没有回答授权码属于哪个店铺";
    return false;
  }
  return true;
}

bool KeepShopSession(TdmData& data, const TSessionOwner& owner, const std::string& appkey,
                     const std::string& session, const std::string& expires,
                     const std::string& reauthorize, TOwnShop& shop, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // This check runs before anything is built or saved, so a mismatched session writes nothing.
  if (!reauthorize.empty() && owner.Nick != reauthorize)
    return fail("这个授权码属于店铺 " + owner.Nick + "，不是要重新授权的店铺 " + reauthorize +
                "，未保存");
  TOwnShop kept;
  kept.nick = owner.Nick;
  kept.user_id = owner.UserId;
  kept.appkey = TrimStr(appkey);
  kept.session = TrimStr(session);
  // The expiry is rewritten through the date parser, so every stored expiry has the same text
  // form.
  kept.expires = expires.empty() ? std::string() : StrToDateTimeYmd(expires).ToString();
  std::string why;
  if (!SaveOwnShop(data, kept, &why)) return fail("店铺未能保存：" + why);
  // The caller's shop is replaced only after the save succeeds; on failure it keeps what it held.
  shop = std::move(kept);
  return true;
}

bool AuthorizeShop(TdmData& data, IPublishPlatform& platform, const std::string& appkey,
                   const std::string& session, const std::string& expires,
                   const std::string& reauthorize, TOwnShop& shop, std::string* error,
                   const std::string& pageNick) {
  if (TrimStr(session).empty()) {
    if (error) *error = "请输入店铺的授权码（session）";
    return false;
  }
  // The expiry's format is checked here, before the platform is called, so a typo costs no
  // request.
  if (!expires.empty() && StrToDateTimeYmd(expires).IsZero()) {
    if (error) *error = "过期时间 " + expires + " 不是“yyyy-MM-dd HH:mm:ss”的格式";
    return false;
  }
  TSessionOwner owner;
  return SessionOwnerOf(platform, session, owner, error) &&
         PageNamesOwner(pageNick, owner, error) &&
         KeepShopSession(data, owner, appkey, session, expires, reauthorize, shop, error);
}

}  // namespace vistrel
