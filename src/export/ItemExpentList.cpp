/*
 * Keeps the export jobs in order, with a num_iid index and a cursor at the first waiting entry.
 * Entries are shared, so a taken job stays alive after it is dropped; the index holds plain
 * pointers into them and is pruned on removal. TakeWaiting, PutBack and ExportAgain change status
 * on the main thread. They pull the cursor back whenever an earlier entry waits again, so no
 * waiting entry sits before it.
 */
#include "export/ItemExpentList.h"

#include <algorithm>

#include "core/MainThread.h"

namespace vistrel {

TItemExpent* TItemExpentList::AddItem(std::unique_ptr<TItemData> item) {
  if (!item) return nullptr;
  // For a duplicate, the existing entry is answered and the new record is destroyed on return.
  if (TItemExpent* existing = GetItemOfNum_iid(item->num_iid)) return existing;
  return AddNewItem(std::move(item));
}

TItemExpent* TItemExpentList::AddNewItem(std::unique_ptr<TItemData> itemData) {
  // The row is made before the lock is taken, so a maker may look at the list.
  IExpentRow* row = FRowMaker ? FRowMaker(*itemData) : nullptr;
  auto entry = std::make_shared<TItemExpent>(row, std::move(itemData));
  std::lock_guard lock(FLock);
  // emplace keeps the first entry for a num_iid, so a later AddNewItem with the same one leaves
  // the index unchanged.
  FByNum_iid.emplace(entry->Num_iid(), entry.get());
  FItems.push_back(entry);
  return entry.get();
}

TItemExpent* TItemExpentList::GetItemOfNum_iid(const std::string& num_iid) const {
  std::lock_guard lock(FLock);
  auto it = FByNum_iid.find(num_iid);
  return it == FByNum_iid.end() ? nullptr : it->second;
}

std::shared_ptr<TItemExpent> TItemExpentList::TakeWaitingHere() {
  std::shared_ptr<TItemExpent> entry;
  {
    std::lock_guard lock(FLock);
    // The cursor also moves past the entry it takes. Example: statuses [2,0,0] with the cursor at
    // 0 take index 1 and leave the cursor at 2.
    for (; FFirstWaiting < FItems.size() && !entry; ++FFirstWaiting)
      if (FItems[FFirstWaiting]->ExpSt() == kExpStWaiting) entry = FItems[FFirstWaiting];
  }
  // Statuses change on the main thread only, where this runs, so nobody takes it meanwhile;
  // the row is told outside the lock, free to look at the list.
  if (entry) entry->SetExpSt(kExpStRunning);
  return entry;
}

std::shared_ptr<TItemExpent> TItemExpentList::TakeWaiting() {
  return RunOnMainThread([this] {
    auto entry = TakeWaitingHere();
    // The refill is asked once. If it adds nothing waiting, the run gets none.
    if (!entry && FRefill) {
      FRefill();
      entry = TakeWaitingHere();
    }
    return entry;
  });
}

void TItemExpentList::PutBack(const std::shared_ptr<TItemExpent>& entry) {
  {
    std::lock_guard lock(FLock);
    auto it = std::find(FItems.begin(), FItems.end(), entry);
    if (it == FItems.end()) return;
    // Pulls the cursor back to this entry so the next scan finds it; an entry not in the list is
    // ignored.
    FFirstWaiting = std::min(FFirstWaiting, static_cast<size_t>(it - FItems.begin()));
  }
  entry->SetExpSt(kExpStWaiting);
  entry->SetRemark("");
}

int TItemExpentList::ExportAgain() {
  return RunOnMainThread([this] { return ExportAgainHere(); });
}

int TItemExpentList::ExportAgainHere() {
  std::vector<std::shared_ptr<TItemExpent>> again;
  {
    std::lock_guard lock(FLock);
    for (size_t i = 0; i < FItems.size(); ++i) {
      // Ticked entries that already wait are skipped, so they are not counted.
      if (!FItems[i]->Checked || FItems[i]->ExpSt() == kExpStWaiting) continue;
      again.push_back(FItems[i]);
      FFirstWaiting = std::min(FFirstWaiting, i);
    }
  }
  for (auto& entry : again) {
    entry->SetExpSt(kExpStWaiting);
    entry->SetRemark("");
  }
  return static_cast<int>(again.size());
}

template <class Drop>
int TItemExpentList::RemoveIf(Drop drop, std::vector<size_t>* removed) {
  std::lock_guard lock(FLock);
  size_t kept = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    std::shared_ptr<TItemExpent>& e = FItems[i];
    if (!drop(*e)) {
      // Kept entries slide down in order; dropped slots are overwritten or trimmed by the resize.
      if (kept != i) FItems[kept] = std::move(e);
      ++kept;
      continue;
    }
    auto it = FByNum_iid.find(e->Num_iid());
    // The index entry is erased only when it points at this very entry.
    if (it != FByNum_iid.end() && it->second == e.get()) FByNum_iid.erase(it);
    // Positions are indices from before the compaction, and ascending because i only grows.
    if (removed) removed->push_back(i);
    e.reset();
  }
  const size_t before = FItems.size();
  FItems.resize(kept);
  // Positions have shifted, so the cursor restarts at the front, which still has no waiting entry
  // before it.
  FFirstWaiting = 0;
  return static_cast<int>(before - kept);
}

int TItemExpentList::RemoveDone(std::vector<size_t>* removed) {
  return RemoveIf(
      [](const TItemExpent& e) { return e.ExpSt() == kExpStDone || e.ExpSt() == kExpStError; },
      removed);
}

int TItemExpentList::RemoveCheckedWaiting(std::vector<size_t>* removed) {
  return RemoveIf([](const TItemExpent& e) { return e.Checked && e.ExpSt() == kExpStWaiting; },
                  removed);
}

size_t TItemExpentList::Count() const {
  std::lock_guard lock(FLock);
  return FItems.size();
}

size_t TItemExpentList::WaitingCount() const {
  std::lock_guard lock(FLock);
  return static_cast<size_t>(
      std::count_if(FItems.begin() + static_cast<std::ptrdiff_t>(FFirstWaiting), FItems.end(),
                    [](const auto& e) { return e->ExpSt() == kExpStWaiting; }));
}

std::shared_ptr<TItemExpent> TItemExpentList::Item(size_t index) const {
  std::lock_guard lock(FLock);
  return index < FItems.size() ? FItems[index] : nullptr;
}

}  // namespace vistrel
