/*
 * Implements the task's setters and status texts. Each setter stores its value first, then, when a
 * row is bound, writes the matching cell, so a bound row keeps showing the stored values. Without
 * a row, a setter only stores. GetStText gives the status cell's text.
 */
#include "download/ItemCls.h"

#include "download/ListRow.h"

namespace vistrel {
namespace {

const char* YesNo(bool value) { return value ? "是" : "否"; }

}  // namespace

std::string tItemCls::GetStText(int32_t GetSt) {
  switch (GetSt) {
    case kWaiting:
      return "等待执行";
    case kLoading:
      return "下载中...";
    case kLoaded:
      return "下载完成";
    case kFailed:
      return "下载错误";
    default:
      // Any value other than the four statuses shows an empty status cell.
      return {};
  }
}

void tItemCls::SetNum_iid(const std::string& value) {
  FNum_iid = value;
  if (FListItem) FListItem->SetCaption(value);
}

void tItemCls::SetTitle(const std::string& value) {
  FTitle = value;
  if (FListItem) FListItem->SetSubItem(kTitleCell, value);
}

void tItemCls::SetItemTag(const std::string& value) {
  FItemTag = value;
  if (FListItem) FListItem->SetSubItem(kItemTagCell, value);
}

void tItemCls::SetGetSt(int32_t value) {
  FGetSt = value;
  if (FListItem) {
    FListItem->SetSubItem(kGetStCell, GetStText(value));
    // The status is also the row's state icon index, so kWaiting shows icon 0 and kFailed shows
    // icon 3.
    FListItem->SetStateIndex(value);
  }
}

void tItemCls::SetIsLoadImgA(bool value) {
  FIsLoadImgA = value;
  if (FListItem) FListItem->SetSubItem(kIsLoadImgACell, YesNo(value));
}

void tItemCls::SetIsLoadImgB(bool value) {
  FIsLoadImgB = value;
  if (FListItem) FListItem->SetSubItem(kIsLoadImgBCell, YesNo(value));
}

void tItemCls::SetRemark(const std::string& value) {
  FRemark = value;
  if (FListItem) FListItem->SetSubItem(kRemarkCell, value);
}

}  // namespace vistrel
