#pragma once
#include <cstdint>
#include <string>

#include "api/SendBas.h"

namespace vistrel {

struct TNewItemFields;

// The requests of the calls that publish into the seller's own shop. Their byte parameters
// (img, image) are not fields: they travel as multipart parts outside the signature.

// "taobao.user.seller.get".
class Tuser_seller_get_Send : public TSendBas {
 public:
  Tuser_seller_get_Send();
  std::string fields = "user_id,nick";

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
};

// "taobao.picture.upload", into the picture space's root category.
class Tpicture_upload_Send : public TSendBas {
 public:
  Tpicture_upload_Send();
  std::string picture_category_id = "0";
  std::string image_input_title;  // the file's name

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
};

// "taobao.item.add": the fields as TNewItemFields holds them, location as "location.state" and
// "location.city".
class Titem_add_Send : public TSendBas {
 public:
  explicit Titem_add_Send(const TNewItemFields& item);
  std::string title, desc, cid, price, num, type, stuff_status, approve_status, list_time;
  std::string location_state, location_city;
  std::string props, property_alias, input_pids, input_str;
  std::string sku_properties, sku_quantities, sku_prices, sku_outer_ids;
  std::string outer_id, freight_payer, post_fee, express_fee, ems_fee, valid_thru;
  std::string has_invoice, has_warranty, has_showcase;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
};

// "taobao.item.img.upload": a main picture; position 0 is the major one.
class Titem_img_upload_Send : public TSendBas {
 public:
  Titem_img_upload_Send();
  std::string num_iid;
  int32_t position = 0;
  bool is_major = false;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
};

// "taobao.item.propimg.upload": the picture of one property value.
class Titem_propimg_upload_Send : public TSendBas {
 public:
  Titem_propimg_upload_Send();
  std::string num_iid;
  std::string properties;  // "pid:vid"
  int32_t position = 0;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
};

}  // namespace vistrel
