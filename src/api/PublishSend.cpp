/*
 * Builds the request records for publishing calls. Each constructor sets the API method name. Each
 * class builds one static field table, copied from the base table that holds "method", and adds
 * its parameters under their wire names. A table is built once, on first use, and shared by every
 * instance. Titem_add_Send copies all the texts of a TNewItemFields into its own fields, so the
 * request outlives the item it was built from.
 */
#include "api/PublishSend.h"

#include "api/PublishPlatform.h"

namespace vistrel {

// "fields" keeps its header default, "user_id,nick", so only the method is set here.
Tuser_seller_get_Send::Tuser_seller_get_Send() { method = "taobao.user.seller.get"; }

// A function-local static is initialised once, even when several threads reach it first together.
const TFieldTable& Tuser_seller_get_Send::StaticFields() {
  // Starting from a copy of the base table keeps "method" among the parameters. The order of Add
  // calls does not change the signature, because GetSign sorts the list before hashing.
  static const TFieldTable table =
      TFieldTable(TSendBas::StaticFields()).Add("fields", &Tuser_seller_get_Send::fields);
  return table;
}

Tpicture_upload_Send::Tpicture_upload_Send() { method = "taobao.picture.upload"; }

const TFieldTable& Tpicture_upload_Send::StaticFields() {
  // picture_category_id defaults to "0", so it is always sent. The picture bytes are not in the
  // table and travel outside the signature.
  static const TFieldTable table =
      TFieldTable(TSendBas::StaticFields())
          .Add("picture_category_id", &Tpicture_upload_Send::picture_category_id)
          .Add("image_input_title", &Tpicture_upload_Send::image_input_title);
  return table;
}

// Empty texts copied here are dropped later, when GetParams calls SetValue, so an empty
// TNewItemFields member leaves its parameter out. Defaults such as type "fixed" and stuff_status
// "new" come from TNewItemFields, because these members have none of their own.
Titem_add_Send::Titem_add_Send(const TNewItemFields& item)
    : title(item.title),
      desc(item.desc),
      cid(item.cid),
      price(item.price),
      num(item.num),
      type(item.type),
      stuff_status(item.stuff_status),
      approve_status(item.approve_status),
      list_time(item.list_time),
      location_state(item.location_state),
      location_city(item.location_city),
      props(item.props),
      property_alias(item.property_alias),
      input_pids(item.input_pids),
      input_str(item.input_str),
      sku_properties(item.sku_properties),
      sku_quantities(item.sku_quantities),
      sku_prices(item.sku_prices),
      sku_outer_ids(item.sku_outer_ids),
      outer_id(item.outer_id),
      freight_payer(item.freight_payer),
      post_fee(item.post_fee),
      express_fee(item.express_fee),
      ems_fee(item.ems_fee),
      valid_thru(item.valid_thru),
      has_invoice(item.has_invoice),
      has_warranty(item.has_warranty),
      has_showcase(item.has_showcase) {
  // The method is set in the body, after every member has been copied.
  method = "taobao.item.add";
}

const TFieldTable& Titem_add_Send::StaticFields() {
  using T = Titem_add_Send;
  // The wire names of the two location fields contain a dot ("location.state", "location.city"),
  // unlike the member names.
  static const TFieldTable table = TFieldTable(TSendBas::StaticFields())
                                       .Add("title", &T::title)
                                       .Add("desc", &T::desc)
                                       .Add("cid", &T::cid)
                                       .Add("price", &T::price)
                                       .Add("num", &T::num)
                                       .Add("type", &T::type)
                                       .Add("stuff_status", &T::stuff_status)
                                       .Add("approve_status", &T::approve_status)
                                       .Add("list_time", &T::list_time)
                                       .Add("location.state", &T::location_state)
                                       .Add("location.city", &T::location_city)
                                       .Add("props", &T::props)
                                       .Add("property_alias", &T::property_alias)
                                       .Add("input_pids", &T::input_pids)
                                       .Add("input_str", &T::input_str)
                                       .Add("sku_properties", &T::sku_properties)
                                       .Add("sku_quantities", &T::sku_quantities)
                                       .Add("sku_prices", &T::sku_prices)
                                       .Add("sku_outer_ids", &T::sku_outer_ids)
                                       .Add("outer_id", &T::outer_id)
                                       .Add("freight_payer", &T::freight_payer)
                                       .Add("post_fee", &T::post_fee)
                                       .Add("express_fee", &T::express_fee)
                                       .Add("ems_fee", &T::ems_fee)
                                       .Add("valid_thru", &T::valid_thru)
                                       .Add("has_invoice", &T::has_invoice)
                                       .Add("has_warranty", &T::has_warranty)
                                       .Add("has_showcase", &T::has_showcase);
  return table;
}

Titem_img_upload_Send::Titem_img_upload_Send() { method = "taobao.item.img.upload"; }

const TFieldTable& Titem_img_upload_Send::StaticFields() {
  // position is sent as its decimal digits and is_major as "true" or "false". Neither text is ever
  // empty, so both parameters are always sent, even at their defaults 0 and false.
  static const TFieldTable table = TFieldTable(TSendBas::StaticFields())
                                       .Add("num_iid", &Titem_img_upload_Send::num_iid)
                                       .Add("position", &Titem_img_upload_Send::position)
                                       .Add("is_major", &Titem_img_upload_Send::is_major);
  return table;
}

Titem_propimg_upload_Send::Titem_propimg_upload_Send() { method = "taobao.item.propimg.upload"; }

const TFieldTable& Titem_propimg_upload_Send::StaticFields() {
  // properties carries one "pid:vid" pair. position is always sent, "0" by default.
  static const TFieldTable table = TFieldTable(TSendBas::StaticFields())
                                       .Add("num_iid", &Titem_propimg_upload_Send::num_iid)
                                       .Add("properties", &Titem_propimg_upload_Send::properties)
                                       .Add("position", &Titem_propimg_upload_Send::position);
  return table;
}

}  // namespace vistrel
