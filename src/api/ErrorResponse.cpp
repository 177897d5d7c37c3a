/*
 * Maps an error reply's code, msg, sub_code and sub_msg onto the base field table and turns them
 * into a line a seller reads or an item-missing verdict.
 */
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

std::string TError_response::Text() const {
  std::string text = "平台错误 " + std::to_string(code);
  if (!msg.empty()) text += "：" + msg;
  std::string sub = sub_code;
  // The joining "：" appears only when both parts exist: sub_code "isv.x" with an empty sub_msg
  // gives "（isv.x）".
  if (!sub_msg.empty()) sub += (sub.empty() ? "" : "：") + sub_msg;
  if (!sub.empty()) text += "（" + sub + "）";
  return text;
}

bool TError_response::ItemMissing() const {
  // A case-sensitive substring match anywhere in sub_code.
  for (const char* mark : {"item-not-exist", "item-is-delete", "ITEM_NOT_FOUND"})
    if (sub_code.find(mark) != std::string::npos) return true;
  return false;
}

}  // namespace vistrel
