#pragma once
#include <string>

#include "api/ResponseBas.h"

namespace vistrel {

// The seller's location inside an item.
class TLocation : public TResponseBas {
 public:
  std::string city;
  std::string state;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
  void InitData() override;
};

}  // namespace vistrel
