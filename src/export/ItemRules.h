#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Currency.h"
#include "filter/FilerOptions.h"
#include "store/ItemReader.h"

namespace vistrel {

class TFilerDescCls;
class TItemData;

// The owner's rules applied to one item, the same for every way an item leaves the store: the
// export's line and publishing into an own shop call these, so the two never differ.

// The values the rules change: the title (title rules, prefix, suffix), the quantity and the
// adjusted price.
struct TRuledValues {
  std::string Title;
  int64_t Num = 0;
  TCurrency Price;
};
// False, with the reason, when a title rule cannot run.
bool RuledValuesOf(const TItemData& item, const TFilerDescCls& rules, TRuledValues& values,
                   std::string* error = nullptr);

// `desc` := the filter chain over the stored description. `descImages`, when given, gets the
// description's picture addresses from the document the chain loads anyway. False, with the
// reason, when a rule cannot run.
bool FilteredDescOf(const TItemData& item, const TFilerDescCls& rules, std::string& desc,
                    std::string* error = nullptr,
                    std::vector<std::string>* descImages = nullptr);

// What becomes of one stored description picture (`fileName` in the picture folder, shown at
// `address`): true with the address the description shall show instead in `placed` (empty:
// leave it), or false with the reason when the item cannot go on.
using TDescPicturePlacer = std::function<bool(const std::string& address,
                                              const std::string& fileName, std::string& placed,
                                              std::string* error)>;
// Walks the description's picture addresses as the rules say: an address with no stored picture
// is logged and, with foDelNoFindImg, its picture removed from `desc`; with foOnlyExpTbPic only
// pictures on `cdnDomain` are placed; every other one goes to `place` and its address is pointed
// at what that answers. `urls` counts the addresses rewritten. False when `place` fails.
bool PlaceDescPictures(std::string& desc, const std::vector<std::string>& addresses,
                       const std::vector<TDescImgRow>& rows, tFilerOptions flags,
                       const std::string& cdnDomain, const TDescPicturePlacer& place,
                       int* urls = nullptr, std::string* error = nullptr);

// A picture's file name from the store that stays inside the picture folder.
bool IsPlainPictureName(const std::string& name);

}  // namespace vistrel
