#pragma once
#include <memory>
#include <string>

#include "api/AppKey.h"
#include "api/ShopGet.h"

namespace vistrel {

// The shop lookup: "taobao.shop.get" for the seller `Nick`, with a key from the program's
// pool (or `provider`) and at most `MAX_TRY_APPKEY` requests. None when no key is usable,
// no reply came, or the reply holds no shop. Blocks; on the main thread it keeps the idle
// hook running.
std::unique_ptr<tShop> QueryShop(const std::string& Nick, int MAX_TRY_APPKEY);
std::unique_ptr<tShop> QueryShop(const std::string& Nick, int MAX_TRY_APPKEY,
                                 std::shared_ptr<IGetAppKeyInt> provider);

}  // namespace vistrel
