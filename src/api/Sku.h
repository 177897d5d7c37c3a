/*
 * A record of one SKU. Its fields are filled through the shared field table of its base class.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "api/ResponseBas.h"

namespace vistrel {

// One stock-keeping unit of an item (element of "skus" / "sku").
class TSku : public TResponseBas {
 public:
  std::string properties_name;
  int64_t with_hold_quantity = 0;
  int64_t sku_id = 0;
  std::string iid;
  int64_t num_iid = 0;
  std::string properties;
  int64_t quantity = 0;
  std::string price;
  std::string outer_id;
  std::string created;
  std::string modified;

  // Fields() returns the one static table, so every instance is read through the same
  // key-to-member mapping.
  static std::unique_ptr<TSku> MyCreate() { return std::make_unique<TSku>(); }
  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
};

}  // namespace vistrel
