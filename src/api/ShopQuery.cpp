/*
 * Looks up one shop by account name. It loads a key into a holder, sends taobao.shop.get through
 * TTaobaoClient, and reads the reply into a new tShop. It answers null when there is no key or no
 * readable shop.
 */
#include "api/ShopQuery.h"

#include "api/AppKeyInfo.h"
#include "api/GetAppKey.h"
#include "api/TaobaoClient.h"

namespace vistrel {

std::unique_ptr<tShop> QueryShop(const std::string& Nick, int MAX_TRY_APPKEY) {
  return QueryShop(Nick, MAX_TRY_APPKEY, AppKeyProvider());
}

std::unique_ptr<tShop> QueryShop(const std::string& Nick, int MAX_TRY_APPKEY,
                                 std::shared_ptr<IGetAppKeyInt> provider) {
  tAppKeyInfo holder(std::move(provider));
  // Without a key, nothing is sent.
  if (!holder.GetAppKeyInfo()) return nullptr;
  TShop_get_Send request;
  request.nick = Nick;
  auto shop = std::make_unique<tShop>();
  // The response only borrows the shop, which stays alive because the unique_ptr is returned
  // afterwards.
  TShop_get_get_respons response(shop.get());
  TTaobaoClient<TShop_get_Send, TShop_get_get_respons> client(&holder, MAX_TRY_APPKEY);
  std::unique_ptr<TJsonDocument> reply = client.Execute(request);
  // A null reply, or an error reply without "shop_get_response", reads as 0 and gives null.
  if (response.GetData(reply.get()) <= 0) return nullptr;
  return shop;
}

}  // namespace vistrel
