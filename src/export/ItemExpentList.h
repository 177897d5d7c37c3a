#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/ItemExpent.h"

namespace vistrel {

// The job list of the export: the items handed over, in order, each once. The export window
// owns one; a run shares it, so the list outlives a window closed while its run goes on.
// Adding a job and taking the next one share one lock, so items handed over during a run are
// taken by that run when they come before it ends.
class TItemExpentList {
 public:
  // Makes the row that shows a new entry (the window's list row); none without a maker.
  using TRowMaker = std::function<IExpentRow*(const TItemData&)>;
  void SetRowMaker(TRowMaker maker) { FRowMaker = std::move(maker); }

  // None for no record; the entry already holding that item (the new record is dropped);
  // otherwise AddNewItem.
  TItemExpent* AddItem(std::unique_ptr<TItemData> item);
  TItemExpent* AddNewItem(std::unique_ptr<TItemData> itemData);
  // The first entry whose Num_iid is exactly `num_iid`; none when there is none.
  TItemExpent* GetItemOfNum_iid(const std::string& num_iid) const;

  // The first waiting entry, now taken (status 1); none when nothing waits. When nothing waits
  // and a refill is set, it is asked for more once. The scan runs on the main thread.
  std::shared_ptr<TItemExpent> TakeWaiting();
  // A taken entry whose line did not reach the file waits again, with an empty remark, for the
  // next run to take it. Main thread.
  void PutBack(const std::shared_ptr<TItemExpent>& entry);
  // Called on the main thread when a run finds nothing waiting: may add entries (the command
  // line feeds a long choice in portions this way, to keep memory flat).
  void SetRefill(std::function<void()> refill) { FRefill = std::move(refill); }

  // "重新导出": every ticked entry that is not waiting waits again with an empty remark.
  // Answers how many.
  int ExportAgain();
  // Drops finished entries (status 2 or 3) with their records; answers how many. `removed`
  // gets their positions before the drop, ascending.
  int RemoveDone(std::vector<size_t>* removed = nullptr);
  // "删除任务": drops the ticked entries that still wait; answers how many (their positions as
  // RemoveDone gives them). Not during a run.
  int RemoveCheckedWaiting(std::vector<size_t>* removed = nullptr);

  size_t Count() const;
  // Entries waiting to be taken.
  size_t WaitingCount() const;
  std::shared_ptr<TItemExpent> Item(size_t index) const;

 private:
  std::shared_ptr<TItemExpent> TakeWaitingHere();
  int ExportAgainHere();
  template <class Drop>
  int RemoveIf(Drop drop, std::vector<size_t>* removed);

  mutable std::mutex FLock;
  std::vector<std::shared_ptr<TItemExpent>> FItems;
  std::unordered_map<std::string, TItemExpent*> FByNum_iid;
  size_t FFirstWaiting = 0;  // no entry before it waits
  TRowMaker FRowMaker;
  std::function<void()> FRefill;
};

}  // namespace vistrel
