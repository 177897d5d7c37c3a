#pragma once
#include <memory>
#include <string>

#include "store/ItemAdd.h"

namespace vistrel {

class IListRow;
class TItem;
class TItemClsList;
class tItemCls;

// What one worker works with: the shared task list (not owned), its own row in the worker
// list view (owned: freeing the context removes the row) and its name. Every operation runs
// on the main thread.
class TItemLoadInfo {
 public:
  // Writes the worker row: caption `ThrTag`, status "线程正在启动...".
  TItemLoadInfo(std::string ThrTag, TItemClsList& ItemList, std::unique_ptr<IListRow> ListItemThr);
  ~TItemLoadInfo();

  // The first waiting task in list order, or none.
  tItemCls* GetItem() const;
  // Stores the item with its outcome through the item store: its key, or -1 with the reason in
  // Why.
  int SaveItem(TItem& Item, const tItemAdd& ItemAdd, std::string& Why) const;
  // Marks a stored item as gone from the platform; false, with the reason, when the store
  // failed (an item that is not stored is left alone).
  bool MarkGone(const std::string& Num_iid, const std::string& Reason, std::string& Why) const;
  // The worker row's status text and state icon.
  void WThrSt(const std::string& text, int icon) const;

  const std::string& ThrTag() const { return FThrTag; }
  TItemClsList& ItemList() const { return FItemList; }

 private:
  std::string FThrTag;
  TItemClsList& FItemList;
  std::unique_ptr<IListRow> FListItemThr;
};

}  // namespace vistrel
