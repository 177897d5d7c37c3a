#pragma once
#include <memory>
#include <string>

#include "api/Item.h"
#include "api/ResponseBas.h"
#include "api/SendBas.h"

namespace vistrel {

// The request of "taobao.item.get".
class Titem_get_Send : public TSendBas {
 public:
  // The fields asked for, in the order the platform has always been sent them; a member named
  // twice is answered once.
  static constexpr const char* kFields =
      "increment,item_weight,item_size,features,global_stock_type,nick,auto_fill,modified,"
      "props_name,num_iid,title,cid,seller_cids,stuff_status,location.state,location.city,type,"
      "price,num,valid_thru,freight_payer,post_fee,ems_fee,express_fee,has_invoice,has_warranty,"
      "approve_status,has_showcase,list_time,pic_url,props,postage_id,has_discount,modified,"
      "approve_status,auction_point,input_pids,input_str,sku.price,sku.quantity,sku.properties,"
      "sku.outer_id,sku.properties,property_alias,outer_id,item_img.id,item_img.url,"
      "item_img.position,prop_img.id,prop_img.url,prop_img.properties,prop_img.position,desc";

  Titem_get_Send();

  std::string fields;
  std::string num_iid;    // set before each call
  std::string track_iid;  // never set, so never sent

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
};

// The reply of "taobao.item.get": its "item_get_response"/"item" read into `Item`.
class Titem_get_respons : public TResponseBas {
 public:
  Titem_get_respons();

  std::unique_ptr<TItem> Item;

  // Item.GetData of the reply's item; 0 (Item untouched) when the reply holds none.
  int GetData(const TJsonValue* value) override;
};

}  // namespace vistrel
