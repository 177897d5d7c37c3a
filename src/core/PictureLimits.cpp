/*
 * Decides whether a picture's stated size may be decoded and words the refusal message.
 */
#include "core/PictureLimits.h"

namespace vistrel {

std::string PictureSizeRefusal(long long width, long long height) {
  // Dividing instead of multiplying keeps huge sizes from overflowing: 790 x 30,000 passes, as 790
  // <= 1,666.
  if (width > 0 && height > 0 && width <= kMaxPicturePixels / height) return {};
  const std::string size = std::to_string(width) + "×" + std::to_string(height);
  if (width <= 0 || height <= 0) return "尺寸 " + size + " 不是图片的尺寸";
  return "尺寸 " + size + " 超过 " + std::to_string(kMaxPicturePixels / 10'000) + " 万像素的上限";
}

}  // namespace vistrel
