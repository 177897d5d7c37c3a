/*
 * Reads one marketplace item. The field table lets the base class fill every scalar member, and
 * GetData adds the parts the table leaves out: "type", the nested location, and the sku and
 * picture lists. InitData is the matching reset for both halves. The location object is made in
 * the constructor and kept for the item's life, so both methods use it without a null check.
 */
#include "api/Item.h"

namespace vistrel {

TItem::TItem() : location(std::make_unique<TLocation>()) {}

const TFieldTable& TItem::StaticFields() {
  // Built once on first use from the base table, and every later call answers the same table; each
  // name is the reply's member name, bound to the member of that name.
  static const TFieldTable table =
      TFieldTable(TResponseBas::StaticFields())
          .Add("detail_url", &TItem::detail_url)
          .Add("num_iid", &TItem::num_iid)
          .Add("title", &TItem::title)
          .Add("nick", &TItem::nick)
          .Add("desc", &TItem::desc)
          .Add("props_name", &TItem::props_name)
          .Add("created", &TItem::created)
          .Add("auction_point", &TItem::auction_point)
          .Add("property_alias", &TItem::property_alias)
          .Add("template_id", &TItem::template_id)
          .Add("after_sale_id", &TItem::after_sale_id)
          .Add("is_xinpin", &TItem::is_xinpin)
          .Add("inner_shop_auction_template_id", &TItem::inner_shop_auction_template_id)
          .Add("outer_shop_auction_template_id", &TItem::outer_shop_auction_template_id)
          .Add("features", &TItem::features)
          .Add("global_stock_type", &TItem::global_stock_type)
          .Add("item_weight", &TItem::item_weight)
          .Add("item_size", &TItem::item_size)
          .Add("with_hold_quantity", &TItem::with_hold_quantity)
          .Add("cid", &TItem::cid)
          .Add("seller_cids", &TItem::seller_cids)
          .Add("props", &TItem::props)
          .Add("input_pids", &TItem::input_pids)
          .Add("input_str", &TItem::input_str)
          .Add("pic_url", &TItem::pic_url)
          .Add("num", &TItem::num)
          .Add("valid_thru", &TItem::valid_thru)
          .Add("list_time", &TItem::list_time)
          .Add("delist_time", &TItem::delist_time)
          .Add("stuff_status", &TItem::stuff_status)
          .Add("price", &TItem::price)
          .Add("post_fee", &TItem::post_fee)
          .Add("express_fee", &TItem::express_fee)
          .Add("ems_fee", &TItem::ems_fee)
          .Add("has_discount", &TItem::has_discount)
          .Add("freight_payer", &TItem::freight_payer)
          .Add("has_invoice", &TItem::has_invoice)
          .Add("has_warranty", &TItem::has_warranty)
          .Add("has_showcase", &TItem::has_showcase)
          .Add("modified", &TItem::modified)
          .Add("increment", &TItem::increment)
          .Add("approve_status", &TItem::approve_status)
          .Add("postage_id", &TItem::postage_id)
          .Add("product_id", &TItem::product_id)
          .Add("outer_id", &TItem::outer_id)
          .Add("is_virtual", &TItem::is_virtual)
          .Add("is_taobao", &TItem::is_taobao)
          .Add("is_ex", &TItem::is_ex)
          .Add("is_timing", &TItem::is_timing)
          .Add("is_3D", &TItem::is_3D)
          .Add("one_station", &TItem::one_station)
          .Add("second_kill", &TItem::second_kill)
          .Add("auto_fill", &TItem::auto_fill)
          .Add("violation", &TItem::violation)
          .Add("wap_desc", &TItem::wap_desc)
          .Add("wap_detail_url", &TItem::wap_detail_url)
          .Add("cod_postage_id", &TItem::cod_postage_id)
          .Add("sell_promise", &TItem::sell_promise)
          .Add("picture_status", &TItem::picture_status)
          .Add("picture", &TItem::picture);
  return table;
}

int TItem::GetData(const TJsonValue* value) {
  // When the base reading reports nothing read (0 or less), the nested parts are left alone and
  // the item answers 0.
  if (TResponseBas::GetData(value) <= 0) return 0;
  // "type" is not in the table, and when the reply lacks it, `_type` keeps what it held before.
  if (const TJsonValue* type = GetJSONValue(value, "type")) _type = JsonText(type);
  // Likewise the location is only overwritten when the reply has one; its own answer is not
  // checked.
  if (const TJsonValue* loc = GetJSONValue(value, "location")) location->GetData(loc);
  // Lists sit one level down: "item_imgs" wraps an "item_img" array, and the same holds for
  // prop_imgs and skus.
  GetListData(GetJSONValue(GetJSONValue(value, "item_imgs"), "item_img"), item_imgs);
  GetListData(GetJSONValue(GetJSONValue(value, "prop_imgs"), "prop_img"), prop_imgs);
  GetListData(GetJSONValue(GetJSONValue(value, "skus"), "sku"), skus);
  return 1;
}

void TItem::InitData() {
  TResponseBas::InitData();
  // The lists, `_type` and location are not in the table, so they are reset here by hand.
  skus.clear();
  item_imgs.clear();
  prop_imgs.clear();
  _type.clear();
  // The location is cleared in place, not reallocated, so it stays non-null.
  location->InitData();
}

}  // namespace vistrel
