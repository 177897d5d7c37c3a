/*
 * Checks the address the authorization page redirects to, turning it into a session, and builds
 * the address of that page. ParseAuthorizeCallback keeps a fixed order: match the callback
 * address, decode the query, report a platform error, require the four top_ parameters, compare
 * the app key, verify the MD5 signature, then decode top_parameters for nick, user id and
 * lifetime. The first step that fails gives the refusal text.
 */
#include "api/AuthorizeCallback.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <map>
#include <optional>

#include "core/CommonFuncs.h"

namespace vistrel {
namespace {

// Either case counts; -1 marks a non-hex character, which PercentDecode refuses.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Form decoding: "a+b%2Fc" gives "a b/c", while a cut-off or non-hex escape refuses the whole
// text.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      // In "a%4" the '%' is at 1 and 1 + 2 reaches the size 3, so the escape is cut off.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
  }
  return out;
}

// A query's name=value pairs, decoded; the first of a repeated name wins. None when an escape
// is malformed.
std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view query) {
  std::map<std::string, std::string> params;
  size_t start = 0;
  // The <= lets the piece after a final '&' be looked at; empty pieces are skipped below.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(start, end - start);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      auto name = PercentDecode(pair.substr(0, eq));
      // A piece without '=' is a name with an empty value.
      auto value = PercentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
      if (!name || !value) return std::nullopt;
      params.emplace(*name, *value);
    }
    start = end + 1;
  }
  return params;
}

std::optional<std::string> Base64Decode(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock writes 3 bytes per 4 characters, and pad characters become zero bytes that it
  // still counts: "QUI=" yields 3 bytes with one pad, leaving "AB".
  size_t pad = text.size() - text.find_last_not_of('=') - 1;
  if (pad > 2) return std::nullopt;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// Gives 24 characters for the 16-byte digest, or empty on failure, which the caller refuses as a
// mismatch.
std::string Base64Md5(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_md5(), nullptr) != 1) return {};
  unsigned char b64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1] = {};
  int n = EVP_EncodeBlock(b64, md, static_cast<int>(len));
  return std::string(reinterpret_cast<const char*>(b64), n > 0 ? static_cast<size_t>(n) : 0);
}

bool SameText(const std::string& a, const std::string& b) {
  // Only the length check exits early; the byte comparison's time does not depend on where the
  // texts differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The address without its query and fragment.
std::string_view AddressPart(std::string_view url) { return url.substr(0, url.find_first_of("?#")); }

TAuthorizeResult Refused(std::string why) {
  TAuthorizeResult r;
  r.error = std::move(why);
  return r;
}

}  // namespace

TAuthorizeResult ParseAuthorizeCallback(const std::string& url, const std::string& callbackBase,
                                        const std::string& appkey, const std::string& appsecret) {
  try {
    if (callbackBase.empty() || AddressPart(url) != AddressPart(callbackBase))
      return Refused("这不是授权回调地址：" + url);
    // Keeps only the query: "…/cb?a=1#x" leaves "a=1".
    std::string_view rest(url);
    rest = rest.substr(AddressPart(url).size());
    rest = rest.substr(0, rest.find('#'));
    if (!rest.empty() && rest[0] == '?') rest.remove_prefix(1);
    auto params = ParseQuery(rest);
    if (!params) return Refused("授权回调地址的编码有误：" + url);
    auto param = [&](const char* name) {
      auto it = params->find(name);
      return it == params->end() ? std::string() : it->second;
    };
    // Checked before the top_ parameters are required, so an error reply is reported as such;
    // error_description is preferred when present.
    if (!param("error").empty())
      return Refused("淘宝没有完成授权：" +
                     (param("error_description").empty() ? param("error")
                                                         : param("error_description")));
    for (const char* name : {"top_appkey", "top_parameters", "top_session", "top_sign"})
      if (param(name).empty()) return Refused(std::string("授权回调缺少参数 ") + name);
    if (param("top_appkey") != appkey)
      return Refused("授权回调属于另一个应用（" + param("top_appkey") + "），不是 " + appkey +
                     "，未保存授权");
    // The parameters go in this fixed order with the secret last; a change to any of them, or
    // another secret, changes the digest.
    const std::string expected =
        Base64Md5(param("top_appkey") + param("top_parameters") + param("top_session") + appsecret);
    if (expected.empty() || !SameText(expected, param("top_sign")))
      return Refused("授权回调的签名不符（可能被篡改或密钥不对），未保存授权");

    // top_parameters is base64 of a form, read with the query's own rules.
    auto decoded = Base64Decode(param("top_parameters"));
    auto fields = decoded ? ParseQuery(*decoded) : std::nullopt;
    if (!fields) return Refused("授权回调的 top_parameters 无法解读");
    auto field = [&](const char* name) {
      auto it = fields->find(name);
      return it == fields->end() ? std::string() : it->second;
    };
    TAuthorizeResult r;
    r.session = param("top_session");
    r.nick = field("visitor_nick");
    r.user_id = field("visitor_id");
    const std::string expires = field("expires_in");
    // The text must be wholly a positive integer: "86400" passes, while "", "86400s" and "0" are
    // refused.
    auto [end, ec] = std::from_chars(expires.data(), expires.data() + expires.size(), r.expires_in);
    if (ec != std::errc() || end != expires.data() + expires.size() || r.expires_in <= 0)
      return Refused("授权回调没有给出有效期（expires_in=" + expires + "）");
    if (r.nick.empty()) return Refused("授权回调没有给出店铺的旺旺名");
    r.ok = true;
    return r;
  } catch (const std::exception& e) {
    return Refused(std::string("授权回调无法解读：") + e.what());
  }
}

std::string AuthorizeAddress(const std::string& authorizeUrlSetting, const std::string& appkey,
                             const std::string& callbackUrl) {
  std::string address = authorizeUrlSetting;
  const std::string token = "{appkey}";
  const std::string key = PercentEncode(appkey, "-._~", false);
  // The search resumes after the inserted key, so each "{appkey}" is replaced once.
  for (size_t at = address.find(token); at != std::string::npos;
       at = address.find(token, at + key.size()))
    address.replace(at, token.size(), key);
  // A '?' starts a query and a '&' extends one: "…/auth?id=K" gains "&redirect_uri=…".
  address += address.find('?') == std::string::npos ? '?' : '&';
  return address + "redirect_uri=" + PercentEncode(callbackUrl, "-._~", false);
}

}  // namespace vistrel
