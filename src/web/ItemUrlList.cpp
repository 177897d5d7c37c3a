/*
 * Lists found items in order, indexed by ItemID so each is kept once.
 */
#include "web/ItemUrlList.h"

namespace vistrel {

int tItemUrlList::MyAdd(const tItemUrl& item) {
  // Count() is read before the push, so it is the new entry's index.
  auto [it, added] = FIndex.try_emplace(item.ItemID, Count());
  if (added) {
    FItems.push_back(item);
    return it->second;
  }
  tItemUrl& listed = FItems[it->second];
  if (listed.Text.empty() && !item.Text.empty()) {
    listed.Text = item.Text;
    return -1;
  }
  return -2;
}

void tItemUrlList::Clear() {
  FItems.clear();
  FIndex.clear();
}

}  // namespace vistrel
