#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "publish/PublishItem.h"

namespace vistrel {

// One reason a chosen item cannot go to the platform.
struct TPublishFinding {
  std::string num_iid;
  std::string Title;
  std::string Reason;
  // "宝贝 ID（标题）：reason"
  std::string Text() const;
};

// The platform's limits, checked on a prepared item before anything is sent, so an item the
// platform would refuse costs no call and leaves no half-made copy in the shop.
class TPublishCheck {
 public:
  static constexpr int kMaxTitle = 60;  // as the platform counts: a character beyond ASCII is 2
  static constexpr size_t kMaxDesc = 25000;  // characters
  static constexpr uintmax_t kMaxPictureBytes = 3 * 1024 * 1024;
  static constexpr size_t kMaxMainPictures = 5;
  static constexpr int64_t kMinPriceUnits = 100;                     // 0.01
  static constexpr int64_t kMaxPriceUnits = 100'000'000LL * 10'000;  // 100,000,000

  // The title's length as the platform counts it.
  static int TitleLength(const std::string& utf8);
  // The text's length in characters.
  static size_t TextLength(const std::string& utf8);
  // "jpg", "png" or "gif" by a file's first bytes; empty for anything else.
  static std::string PictureType(const std::string& head);
  // Why the picture file cannot be sent (too large, not a JPEG, PNG or GIF, unreadable); empty
  // when it can. Reads the file's first bytes only.
  static std::string PictureProblem(const std::string& file);
  // Every reason the item would be refused; empty when none.
  static std::vector<TPublishFinding> Check(const TPreparedItem& item);
};

}  // namespace vistrel
