/*
 * Keeps the owned tasks in a vector in the order they were added. Every look-up scans from the
 * front, so the first match wins and each search grows with the list's length.
 */
#include "download/ItemClsList.h"

#include <algorithm>

namespace vistrel {

tItemCls& TItemClsList::Add(std::unique_ptr<tItemCls> item) {
  FItems.push_back(std::move(item));
  return *FItems.back();
}

void TItemClsList::Remove(const std::unordered_set<const tItemCls*>& items) {
  // Pointers that are not in the list are ignored. A matching task is freed as its owning pointer
  // is erased.
  std::erase_if(FItems, [&items](const auto& p) { return items.count(p.get()) > 0; });
}

tItemCls* TItemClsList::GetItemOfNum_iid(const std::string& Num_iid) const {
  for (const auto& p : FItems)
    if (p->Num_iid() == Num_iid) return p.get();
  return nullptr;
}

tItemCls* TItemClsList::FirstWaiting() const {
  for (const auto& p : FItems)
    if (p->GetSt() == tItemCls::kWaiting) return p.get();
  return nullptr;
}

int TItemClsList::CountOf(int32_t GetSt) const {
  return static_cast<int>(std::count_if(FItems.begin(), FItems.end(),
                                        [&](const auto& p) { return p->GetSt() == GetSt; }));
}

}  // namespace vistrel
