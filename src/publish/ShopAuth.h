#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "api/PublishPlatform.h"
#include "store/OwnShops.h"

namespace vistrel {

class TdmData;

// Makes a platform client for one worker; each worker has its own.
using TPlatformMaker = std::function<std::unique_ptr<IPublishPlatform>()>;

// The platform of the API key `appkey` of the key pool (its secret deciphered once, here); none,
// with the reason, when the pool has no such key. Main thread.
TPlatformMaker PlatformMakerFor(TdmData& data, const std::string& appkey,
                                std::string* error = nullptr);

// The deciphered secret of the key pool's API key `appkey`; false, with the reason, when the pool
// has no such key or cannot be read. Main thread.
bool AppKeySecretOf(TdmData& data, const std::string& appkey, std::string& secret,
                    std::string* error = nullptr);

// What a seller pasted to authorize a shop by hand: the session itself, or the whole address the
// authorization page sent him back to. An address must be `callbackBase` and is checked as
// ParseAuthorizeCallback checks it, with the key's secret; its session and expiry are taken then
// (an `expires` already given is kept), and `pageNick` the shop the page named (empty for a bare
// session). False, with the reason, for an address that fails it.
bool SessionFromPasted(const std::string& pasted, const std::string& callbackBase,
                       const std::string& appkey, const std::string& appsecret,
                       std::string& session, std::string& expires, std::string* error = nullptr,
                       std::string* pageNick = nullptr);

// The shop the authorization page named is the one the platform says the session opens (no name:
// nothing to compare). False, with both names, when they differ.
bool PageNamesOwner(const std::string& pageNick, const TSessionOwner& owner,
                    std::string* error = nullptr);

// "店铺 NICK 的授权已于 EXPIRES 过期，请重新授权"
std::string ExpiredSessionText(const TOwnShop& shop);

// Asks the platform whose shop `session` opens. False, with the reason in Chinese, when the
// platform refuses the session or does not say. Touches no store: any thread.
bool SessionOwnerOf(IPublishPlatform& platform, const std::string& session, TSessionOwner& owner,
                    std::string* error = nullptr);

// Stores the session of the shop `owner` (as SessionOwnerOf answered) under that shop with its key
// and expiry; a shop stored already gets the new session. With `reauthorize` (a stored shop's
// nick), a session of any other shop is refused, both nicks named, and nothing is stored. Main
// thread.
bool KeepShopSession(TdmData& data, const TSessionOwner& owner, const std::string& appkey,
                     const std::string& session, const std::string& expires,
                     const std::string& reauthorize, TOwnShop& shop, std::string* error = nullptr);

// Keeps a session of an own shop: asks the platform whose shop it is and stores it under that
// shop with its key and expiry; a shop stored already gets the new session (re-authorization).
// With `reauthorize` (a stored shop's nick), a session of any other shop is refused, both nicks
// named. False, with the reason in Chinese, when the platform refuses the session or the store
// cannot be written; nothing is stored then. Main thread (the call waits for the platform).
bool AuthorizeShop(TdmData& data, IPublishPlatform& platform, const std::string& appkey,
                   const std::string& session, const std::string& expires,
                   const std::string& reauthorize, TOwnShop& shop, std::string* error = nullptr,
                   const std::string& pageNick = {});

// The local time now, "yyyy-MM-dd HH:mm:ss", as sessions' expiries are written.
std::string ShopClockNow();
// The local time `seconds` from now, written as ShopClockNow.
std::string ShopClockIn(int64_t seconds);

}  // namespace vistrel
