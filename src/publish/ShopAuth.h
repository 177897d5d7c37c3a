#pragma once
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

// "店铺 NICK 的授权已于 EXPIRES 过期，请重新授权"
std::string ExpiredSessionText(const TOwnShop& shop);

// Keeps a session of an own shop: asks the platform whose shop it is and stores it under that
// shop with its key and expiry; a shop stored already gets the new session (re-authorization).
// With `reauthorize` (a stored shop's nick), a session of any other shop is refused, both nicks
// named. False, with the reason in Chinese, when the platform refuses the session or the store
// cannot be written; nothing is stored then. Main thread (the call waits for the platform).
bool AuthorizeShop(TdmData& data, IPublishPlatform& platform, const std::string& appkey,
                   const std::string& session, const std::string& expires,
                   const std::string& reauthorize, TOwnShop& shop, std::string* error = nullptr);

// The local time now, "yyyy-MM-dd HH:mm:ss", as sessions' expiries are written.
std::string ShopClockNow();

}  // namespace vistrel
