/*
 * Gives one worker its row and its ties to the task list and the database. The constructor writes
 * the worker's tag and a starting text into the row. GetItem takes the first waiting task without
 * changing it. SaveItem and MarkGone write through dmData, and WThrSt updates the row's status
 * text and icon, doing nothing when there is no row.
 */
#include "download/ItemLoadInfo.h"

#include "core/dmData.h"
#include "download/ItemClsList.h"
#include "download/ListRow.h"
#include "store/ItemHistory.h"
#include "store/ItemStore.h"

namespace vistrel {

TItemLoadInfo::TItemLoadInfo(std::string ThrTag, TItemClsList& ItemList,
                             std::unique_ptr<IListRow> ListItemThr)
    : FThrTag(std::move(ThrTag)), FItemList(ItemList), FListItemThr(std::move(ListItemThr)) {
  if (FListItemThr) {
    FListItemThr->SetCaption(FThrTag);
    FListItemThr->SetSubItem(0, "线程正在启动...");
  }
}

TItemLoadInfo::~TItemLoadInfo() = default;

tItemCls* TItemLoadInfo::GetItem() const { return FItemList.FirstWaiting(); }

int TItemLoadInfo::SaveItem(TItem& Item, const tItemAdd& ItemAdd, std::string& Why) const {
  Why.clear();
  // Without a database, both writes fail at once with "no database" and touch nothing.
  if (!dmData) {
    Why = "no database";
    return -1;
  }
  TItemStore store(*dmData);
  const int itemId = store.SaveItem(Item, ItemAdd);
  if (itemId < 0) Why = store.LastError();
  return itemId;
}

bool TItemLoadInfo::MarkGone(const std::string& Num_iid, const std::string& Reason,
                             std::string& Why) const {
  Why.clear();
  if (!dmData) {
    Why = "no database";
    return false;
  }
  TItemHistory history(*dmData);
  // Any mark result other than Failed counts as success; only a failure fills Why.
  if (history.MarkGone(Num_iid, Reason) != TGoneMark::Failed) return true;
  Why = history.LastError();
  return false;
}

void TItemLoadInfo::WThrSt(const std::string& text, int icon) const {
  if (!FListItemThr) return;
  FListItemThr->SetSubItem(0, text);
  FListItemThr->SetStateIndex(icon);
}

}  // namespace vistrel
