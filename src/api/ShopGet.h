#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "api/ResponseBas.h"
#include "api/SendBas.h"

namespace vistrel {

// The request of "taobao.shop.get".
class TShop_get_Send : public TSendBas {
 public:
  TShop_get_Send();

  std::string fields;
  std::string nick;  // the seller's account name

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
};

class tShopScore : public TResponseBas {
 public:
  std::string item_score;
  std::string service_score;
  std::string delivery_score;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
  void InitData() override;
};

// A shop; its `sid` forms the addresses of the shop's search pages.
class tShop : public TResponseBas {
 public:
  tShop();

  int64_t sid = 0;
  int64_t cid = 0;
  std::string nick;
  std::string title;
  std::string desc;
  std::string bulletin;
  std::string pic_path;
  TDateTime created;
  TDateTime modified;
  std::unique_ptr<tShopScore> shop_score;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
  int GetData(const TJsonValue* value) override;
  void InitData() override;
};

// The reply of "taobao.shop.get": its "shop_get_response"/"shop" read into FShop, either a
// record the caller lends or one of its own.
class TShop_get_get_respons : public TResponseBas {
 public:
  explicit TShop_get_get_respons(tShop* shop = nullptr);

  tShop* FShop;
  bool AutoFree;

  int GetData(const TJsonValue* value) override;

 private:
  std::unique_ptr<tShop> FOwnShop;
};

}  // namespace vistrel
