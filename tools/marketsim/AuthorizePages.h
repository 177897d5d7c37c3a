#pragma once
#include <string>

#include "Catalogue.h"
#include "ShopSessions.h"
#include "SimStats.h"
#include "SimText.h"

namespace vistrel::marketsim {

struct TAuthPage {
  int Status = 200;
  std::string Html;      // UTF-8
  std::string Location;  // the redirect of a grant
};

// The platform's authorization container: a page where the seller picks the shop to authorize
// (GET /container?appkey=K&redirect_uri=U) and the grant it submits
// (GET /container/grant?...&nick=N), which opens a session and redirects to U with
// top_appkey, top_parameters, top_session and top_sign.
class TAuthorizePages {
 public:
  TAuthorizePages(const TKeyRing& keys, TShopSessions& sessions)
      : FKeys(keys), FSessions(sessions) {}

  TAuthPage Container(const TParamList& query, const TCatalogue& catalogue) const;
  TAuthPage Grant(const TParamList& query, const TCatalogue& catalogue);

 private:
  const TKeyRing& FKeys;
  TShopSessions& FSessions;
};

// The user id of a shop's seller: the shop's "user_id" member, else derived from its sid.
std::string ShopUserId(const TShopEntry& shop);

// The signature of a grant: base64 of the raw MD5 of appkey, parameters, session and secret.
std::string GrantSign(const std::string& appKey, const std::string& parameters,
                      const std::string& session, const std::string& secret);

}  // namespace vistrel::marketsim
