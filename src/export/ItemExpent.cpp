/*
 * Holds one export job and pushes each change of status or remark to its row. SetRemark and
 * SetExpSt run the change through MainThread, so the row shows it from the main thread. The
 * num_iid and title setters show the change from the caller's thread.
 */
#include "export/ItemExpent.h"

#include "core/MainThread.h"

namespace vistrel {

const char* ExpStText(int expSt) {
  switch (expSt) {
    case kExpStWaiting: return "等待执行";
    case kExpStRunning: return "正在导出...";
    case kExpStDone: return "导出完成";
    case kExpStError: return "导出错误";
    default: return "";
  }
}

TItemExpent::TItemExpent(IExpentRow* listItem, std::unique_ptr<TItemData> itemData)
    : FListItem(listItem), FItemData(std::move(itemData)) {
  // Copied at construction, so the list keys on them without touching the record.
  FNum_iid = FItemData->num_iid;
  FTitle = FItemData->title;
}

void TItemExpent::Show() {
  // An entry made without a row shows nothing.
  if (FListItem) FListItem->ShowExpent(*this);
}

void TItemExpent::SetRemark(const std::string& value) {
  MainThread().Run([&] {
    FRemark = value;
    Show();
  });
}

void TItemExpent::SetExpSt(int value) {
  MainThread().Run([&] {
    FGetExpSt = value;
    Show();
  });
}

void TItemExpent::SetNum_iid(const std::string& value) {
  FNum_iid = value;
  Show();
}

void TItemExpent::SetTitle(const std::string& value) {
  FTitle = value;
  Show();
}

}  // namespace vistrel
