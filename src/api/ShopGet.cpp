/*
 * Holds the taobao.shop.get request, the shop and score records, and the reply reader. The reader
 * descends "shop_get_response"/"shop" and hands that object to a tShop. The tShop reads its table
 * fields, then reads the nested "shop_score" into a score record it owns from construction.
 */
#include "api/ShopGet.h"

namespace vistrel {

// The fields list also asks for shop_score, which is read separately because it is not in the
// shop's table.
TShop_get_Send::TShop_get_Send()
    : fields("sid,cid,title,nick,desc,bulletin,pic_path,created,modified,shop_score") {
  method = "taobao.shop.get";
}

// An empty nick is dropped by SetValue, so the request then carries no nick parameter.
const TFieldTable& TShop_get_Send::StaticFields() {
  static const TFieldTable table = TFieldTable(TSendBas::StaticFields())
                                       .Add("fields", &TShop_get_Send::fields)
                                       .Add("nick", &TShop_get_Send::nick);
  return table;
}

const TFieldTable& tShopScore::StaticFields() {
  static const TFieldTable table = TFieldTable(TResponseBas::StaticFields())
                                       .Add("item_score", &tShopScore::item_score)
                                       .Add("service_score", &tShopScore::service_score)
                                       .Add("delivery_score", &tShopScore::delivery_score);
  return table;
}

void tShopScore::InitData() {
  TResponseBas::InitData();
  item_score.clear();
  service_score.clear();
  delivery_score.clear();
}

tShop::tShop() : shop_score(std::make_unique<tShopScore>()) {}

const TFieldTable& tShop::StaticFields() {
  static const TFieldTable table = TFieldTable(TResponseBas::StaticFields())
                                       .Add("sid", &tShop::sid)
                                       .Add("cid", &tShop::cid)
                                       .Add("nick", &tShop::nick)
                                       .Add("title", &tShop::title)
                                       .Add("desc", &tShop::desc)
                                       .Add("bulletin", &tShop::bulletin)
                                       .Add("pic_path", &tShop::pic_path)
                                       .Add("created", &tShop::created)
                                       .Add("modified", &tShop::modified);
  return table;
}

int tShop::GetData(const TJsonValue* value) {
  // The base GetData calls the virtual InitData, which clears shop_score too. It answers 0 for
  // anything that is not an object.
  if (TResponseBas::GetData(value) <= 0) return 0;
  // When "shop_score" is absent, the score stays as InitData cleared it.
  if (const TJsonValue* score = GetJSONValue(value, "shop_score")) shop_score->GetData(score);
  return 1;
}

// A reused record must not keep the score of the previous shop when a reply lacks one.
void tShop::InitData() {
  TResponseBas::InitData();
  shop_score->InitData();
}

// AutoFree is true only when no shop is lent, and then the reply creates and owns its own. A lent
// shop must outlive this reply.
TShop_get_get_respons::TShop_get_get_respons(tShop* shop) : FShop(shop), AutoFree(shop == nullptr) {
  if (AutoFree) {
    FOwnShop = std::make_unique<tShop>();
    FShop = FOwnShop.get();
  }
}

int TShop_get_get_respons::GetData(const TJsonValue* value) {
  // GetJSONValue accepts null, so a missing outer member simply yields null for the inner lookup.
  const TJsonValue* shop = GetJSONValue(GetJSONValue(value, "shop_get_response"), "shop");
  if (!shop || !shop->IsObject()) return 0;
  return FShop->GetData(shop);
}

}  // namespace vistrel
