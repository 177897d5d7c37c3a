#pragma once
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "download/ItemCls.h"

namespace vistrel {

// The task list of a download run: owns its tasks, in the order they were added, which is
// the order workers take them. Main thread only.
class TItemClsList {
 public:
  tItemCls& Add(std::unique_ptr<tItemCls> item);
  // Removes and frees these tasks, in one pass over the list (their rows stay with whoever
  // owns them).
  void Remove(const std::unordered_set<const tItemCls*>& items);
  void Clear() { FItems.clear(); }
  void Reserve(size_t count) { FItems.reserve(count); }

  int Count() const { return static_cast<int>(FItems.size()); }
  tItemCls& operator[](int index) const { return *FItems[index]; }
  // The first task whose identifier equals `Num_iid` exactly, or none.
  tItemCls* GetItemOfNum_iid(const std::string& Num_iid) const;
  // The first task in list order whose status is waiting, or none.
  tItemCls* FirstWaiting() const;
  int CountOf(int32_t GetSt) const;

 private:
  std::vector<std::unique_ptr<tItemCls>> FItems;
};

}  // namespace vistrel
