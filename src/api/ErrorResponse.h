#pragma once
#include <cstdint>
#include <string>

#include "api/ResponseBas.h"

namespace vistrel {

// The body of an "error_response" reply.
class TError_response : public TResponseBas {
 public:
  int32_t code = 0;
  std::string msg;
  std::string sub_code;
  std::string sub_msg;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
  void InitData() override;
  // The error as a seller reads it: "平台错误 15：msg（sub_code：sub_msg）".
  std::string Text() const;
  // The platform says the item asked for does not exist: deleted, or taken off the shelf, which
  // item.get answers alike for another seller's item.
  bool ItemMissing() const;
};

}  // namespace vistrel
