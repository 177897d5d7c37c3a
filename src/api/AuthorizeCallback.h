#pragma once
#include <cstdint>
#include <string>

namespace vistrel {

// What the platform's authorization page handed back through the callback address.
struct TAuthorizeResult {
  bool ok = false;
  std::string session;
  std::string nick;
  std::string user_id;
  int64_t expires_in = 0;  // seconds from now
  std::string error;       // why the callback was refused, in words a seller reads
};

// Reads the address the authorization page redirected to: it must be `callbackBase` (the
// installation's AuthCallbackUrl) with top_appkey, top_parameters, top_session and top_sign.
// The session is taken only when top_appkey is `appkey` and top_sign is base64 of the raw MD5
// of top_appkey + top_parameters + top_session + `appsecret`; top_parameters (base64 of a form)
// gives the shop's nick, user id and the session's lifetime. Never throws.
TAuthorizeResult ParseAuthorizeCallback(const std::string& url, const std::string& callbackBase,
                                        const std::string& appkey, const std::string& appsecret);

// The authorization page to open: the AuthorizeUrl setting with "{appkey}" replaced and
// redirect_uri (the callback address, percent-encoded) appended.
std::string AuthorizeAddress(const std::string& authorizeUrlSetting, const std::string& appkey,
                             const std::string& callbackUrl);

}  // namespace vistrel
