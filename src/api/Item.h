/*
 * Declares the item of "taobao.item.get" with one public member per reply member. Scalar members
 * go through the field table, while `_type`, `location` and the three lists are filled by GetData
 * and emptied by InitData.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "api/ItemImg.h"
#include "api/Location.h"
#include "api/ResponseBas.h"
#include "api/Sku.h"

namespace vistrel {

// One marketplace item as "taobao.item.get" answers it. Fields carry the reply's member
// names; "type" is held in `_type` and read by GetData itself.
class TItem : public TResponseBas {
 public:
  // Allocates `location`, which GetData and InitData dereference without checking.
  TItem();

  std::string detail_url;
  std::string num_iid;
  std::string title;
  std::string nick;
  std::string _type;
  std::string desc;
  // Filled from "skus"/"sku"; not in the field table.
  TObjectList<TSku> skus;
  std::string props_name;
  TDateTime created;
  int64_t auction_point = 0;
  std::string property_alias;
  std::string template_id;
  int64_t after_sale_id = 0;
  bool is_xinpin = false;
  int64_t inner_shop_auction_template_id = 0;
  int64_t outer_shop_auction_template_id = 0;
  std::string features;
  std::string global_stock_type;
  std::string item_weight;
  std::string item_size;
  int64_t with_hold_quantity = 0;
  int64_t cid = 0;
  std::string seller_cids;
  std::string props;
  std::string input_pids;
  std::string input_str;
  std::string pic_url;
  int64_t num = 0;
  int64_t valid_thru = 0;
  TDateTime list_time;
  TDateTime delist_time;
  std::string stuff_status;
  // Owned by the item and set once by the constructor; only its contents change.
  std::unique_ptr<TLocation> location;
  TCurrency price;
  TCurrency post_fee;
  TCurrency express_fee;
  TCurrency ems_fee;
  bool has_discount = false;
  std::string freight_payer;
  bool has_invoice = false;
  bool has_warranty = false;
  bool has_showcase = false;
  TDateTime modified;
  std::string increment;
  std::string approve_status;
  int64_t postage_id = 0;
  int64_t product_id = 0;
  // Filled from "item_imgs"/"item_img"; the download later sets each picture's IsLoadOk and
  // FileName.
  TObjectList<TItemImg> item_imgs;
  // Filled from "prop_imgs"/"prop_img".
  TObjectList<TPropImg> prop_imgs;
  std::string outer_id;
  bool is_virtual = false;
  bool is_taobao = false;
  bool is_ex = false;
  bool is_timing = false;
  bool is_3D = false;
  bool one_station = false;
  std::string second_kill;
  std::string auto_fill;
  bool violation = false;
  std::string wap_desc;
  std::string wap_detail_url;
  int64_t cod_postage_id = 0;
  bool sell_promise = false;
  std::string picture_status;
  std::string picture;

  // Every scalar field but `_type`, in declaration order.
  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }

  // Answers 1 once the base reading succeeds, else 0 with the nested parts untouched.
  int GetData(const TJsonValue* value) override;
  void InitData() override;
};

}  // namespace vistrel
