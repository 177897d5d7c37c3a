/*
 * Serves the simulated authorization container. Container checks the appkey against the key ring
 * and requires an http or https redirect_uri, then renders a form with one radio button per
 * catalogue shop that submits to /container/grant. Grant repeats those checks, finds the chosen
 * shop by nick, opens a session in the shared TShopSessions and answers a 302 whose Location
 * carries the base64 parameters, the session and a GrantSign signature. Any refusal is a 400 page
 * with an empty Location.
 */
#include "AuthorizePages.h"

#include <chrono>

#include "ApiSign.h"

namespace vistrel::marketsim {

namespace {

// The title is escaped in both places, but body goes in as it is, so callers escape their own
// text.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"UTF-8\"><title>" + HtmlEscape(title) +
         "</title></head>\n<body>\n<h1>" + HtmlEscape(title) + "</h1>\n" + body +
         "</body></html>\n";
}

TAuthPage Refused(const std::string& why) {
  return {400, Page("授权失败", "<p class=\"error\">" + HtmlEscape(why) + "</p>\n"), ""};
}

// A missing parameter and an empty one both come back as "".
std::string Param(const TParamList& query, const char* name) {
  const std::string* v = FindParam(query, name);
  return v ? *v : std::string();
}

bool IsWebAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The seller's choice as sent: UTF-8 from this page, GBK from an older form.
std::string NickText(const std::string& bytes) {
  // Valid UTF-8 is kept as is; otherwise the bytes are read as GBK, and if that fails too the raw
  // bytes are kept, so the nick lookup fails and shows them.
  if (IsValidUtf8(bytes)) return bytes;
  return GbkToUtf8(bytes).value_or(bytes);
}

}  // namespace

std::string ShopUserId(const TShopEntry& shop) {
  if (shop.Shop) {
    std::string own = MemberText(*shop.Shop, "user_id");
    if (!own.empty()) return own;
  }
  // Without an own user_id, sid 42 gives "100000042".
  return std::to_string(100000000 + shop.Sid);
}

std::string GrantSign(const std::string& appKey, const std::string& parameters,
                      const std::string& session, const std::string& secret) {
  // The raw digest is 16 bytes, so the signature is 24 base64 characters.
  return Base64(Md5Raw(appKey + parameters + session + secret));
}

TAuthPage TAuthorizePages::Container(const TParamList& query, const TCatalogue& catalogue) const {
  const std::string appKey = Param(query, "appkey");
  const std::string redirect = Param(query, "redirect_uri");
  // An empty appkey is refused before the key ring is searched.
  if (appKey.empty() || !FKeys.Find(appKey)) return Refused("应用不存在：" + appKey);
  if (!IsWebAddress(redirect)) return Refused("回调地址无效：" + redirect);
  std::string form =
      "<p>应用 " + HtmlEscape(appKey) + " 请求发布宝贝到您的店铺。请选择要授权的店铺：</p>\n"
      "<form action=\"/container/grant\" method=\"get\" accept-charset=\"UTF-8\">\n"
      "<input type=\"hidden\" name=\"appkey\" value=\"" + HtmlEscape(appKey) + "\">\n"
      "<input type=\"hidden\" name=\"redirect_uri\" value=\"" + HtmlEscape(redirect) + "\">\n";
  bool first = true;
  for (const auto& shop : catalogue.Shops()) {
    form += "<label><input type=\"radio\" name=\"nick\" value=\"" + HtmlEscape(shop.Nick) + "\"" +
            (first ? " checked" : "") + "> " + HtmlEscape(shop.Nick) + "</label><br>\n";
    first = false;
  }
  // first is still true only when the catalogue has no shops.
  if (first) form += "<p>没有可以授权的店铺。</p>\n";
  form += "<button type=\"submit\">授权</button>\n</form>\n";
  return {200, Page("授权 " + appKey, form), ""};
}

TAuthPage TAuthorizePages::Grant(const TParamList& query, const TCatalogue& catalogue) {
  const std::string appKey = Param(query, "appkey");
  const std::string redirect = Param(query, "redirect_uri");
  const std::string nick = NickText(Param(query, "nick"));
  auto key = appKey.empty() ? std::nullopt : FKeys.Find(appKey);
  if (!key) return Refused("应用不存在：" + appKey);
  if (!IsWebAddress(redirect)) return Refused("回调地址无效：" + redirect);
  const TShopEntry* shop = catalogue.FindShopByNick(nick);
  if (!shop) return Refused("店铺不存在：" + nick);

  const std::string userId = ShopUserId(*shop);
  // The session is opened only after every check has passed; each successful grant calls Open
  // once.
  const std::string session = FSessions.Open(appKey, shop->Nick, userId);
  // The ts field is in milliseconds, not seconds.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // The parameters are query-string text, with the nick URL-encoded inside, and the whole text is
  // then base64-encoded.
  const std::string parameters =
      Base64("ts=" + std::to_string(ms) + "&visitor_id=" + userId +
             "&visitor_nick=" + UrlEncode(shop->Nick) +
             "&expires_in=" + std::to_string(FSessions.Lifetime()) + "&re_expires_in=0");
  const std::string sign = GrantSign(appKey, parameters, session, key->AppSecret);

  std::string target = redirect, fragment;
  if (size_t hash = target.find('#'); hash != std::string::npos) {
    fragment = target.substr(hash);
    target.erase(hash);
  }
  // Adds the first query separator, or joins an existing query with '&'.
  target += target.find('?') == std::string::npos ? '?' : '&';
  target += "top_appkey=" + UrlEncode(appKey) + "&top_parameters=" + UrlEncode(parameters) +
            "&top_session=" + UrlEncode(session) + "&top_sign=" + UrlEncode(sign) + fragment;
  return {302, Page("授权成功", "<p>正在返回应用……</p>\n"), target};
}

}  // namespace vistrel::marketsim
