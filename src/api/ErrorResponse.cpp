#include "api/ErrorResponse.h"

namespace vistrel {

const TFieldTable& TError_response::StaticFields() {
  static const TFieldTable table = TFieldTable(TResponseBas::StaticFields())
                                       .Add("code", &TError_response::code)
                                       .Add("msg", &TError_response::msg)
                                       .Add("sub_code", &TError_response::sub_code)
                                       .Add("sub_msg", &TError_response::sub_msg);
  return table;
}

void TError_response::InitData() {
  TResponseBas::InitData();
  code = 0;
  msg.clear();
  sub_code.clear();
  sub_msg.clear();
}

}  // namespace vistrel
