#pragma once
#include <string>
#include <unordered_map>
#include <vector>

namespace vistrel {

// One item found on a page.
struct tItemUrl {
  std::string ItemID;  // the item's num_iid as text
  std::string Text;    // the link's title or text, trimmed; may be empty
};

// Items found on pages, in the order found, each ItemID once.
class tItemUrlList {
 public:
  // Adds `item` unless its ItemID is listed: the new entry's index (0 or more); -1 when the
  // listed entry had no text and took over the new one; -2 when nothing changed.
  int MyAdd(const tItemUrl& item);

  int Count() const { return static_cast<int>(FItems.size()); }
  const tItemUrl& operator[](int index) const { return FItems[index]; }
  const std::vector<tItemUrl>& Items() const { return FItems; }
  void Clear();

 private:
  std::vector<tItemUrl> FItems;
  std::unordered_map<std::string, int> FIndex;
};

}  // namespace vistrel
