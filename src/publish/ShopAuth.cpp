#include "publish/ShopAuth.h"

#include <algorithm>
#include <vector>

#include "api/AppKeyTable.h"
#include "core/CommonFuncs.h"
#include "core/DateTime.h"
#include "core/SecretCipher.h"
#include "core/dmData.h"

namespace vistrel {

std::string ShopClockNow() { return TDateTime::Now().ToString(); }

TPlatformMaker PlatformMakerFor(TdmData& data, const std::string& appkey, std::string* error) {
  std::vector<TAppKeyRow> rows;
  std::string why;
  if (!ListAppKeys(data, rows, &why)) {
    if (error) *error = "读取淘宝接口密钥失败：" + why;
    return {};
  }
  for (const TAppKeyRow& row : rows) {
    if (row.appkey != TrimStr(appkey)) continue;
    TAppKeyRow found;
    std::string enciphered;
    if (!FindAppKey(data, row.apiId, found, &enciphered, &why)) break;
    std::string secret = DecryptHexStr(enciphered);
    // The cipher's zero fill comes back with the text; a typed secret never holds a zero byte.
    secret.erase(std::min(secret.find('\0'), secret.size()));
    const std::string key = row.appkey;
    return [key, secret] { return MakeTaobaoPublisher(key, secret); };
  }
  if (error)
    *error = "接口ID " + appkey + " 不在淘宝接口密钥中，请先用“淘宝接口设置”（keys add）添加这个密钥";
  return {};
}

std::string ExpiredSessionText(const TOwnShop& shop) {
  return "店铺 " + shop.nick + " 的授权已于 " + shop.expires + " 过期，请重新授权";
}

bool AuthorizeShop(TdmData& data, IPublishPlatform& platform, const std::string& appkey,
                   const std::string& session, const std::string& expires,
                   const std::string& reauthorize, TOwnShop& shop, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (TrimStr(session).empty()) return fail("请输入店铺的授权码（session）");
  if (!expires.empty() && StrToDateTimeYmd(expires).IsZero())
    return fail("过期时间 " + expires + " 不是“yyyy-MM-dd HH:mm:ss”的格式");
  TSessionOwner owner;
  const TPlatformReply reply = platform.SellerOf(TrimStr(session), owner);
  if (!reply.Ok) return fail("授权码无法使用：" + reply.Text);
  if (owner.Nick.empty() || owner.UserId.empty()) return fail("平台没有回答授权码属于哪个店铺");
  if (!reauthorize.empty() && owner.Nick != reauthorize)
    return fail("这个授权码属于店铺 " + owner.Nick + "，不是要重新授权的店铺 " + reauthorize +
                "，未保存");
  shop = {};
  shop.nick = owner.Nick;
  shop.user_id = owner.UserId;
  shop.appkey = TrimStr(appkey);
  shop.session = TrimStr(session);
  shop.expires = expires.empty() ? std::string() : StrToDateTimeYmd(expires).ToString();
  std::string why;
  if (!SaveOwnShop(data, shop, &why)) return fail("店铺未能保存：" + why);
  return true;
}

}  // namespace vistrel
