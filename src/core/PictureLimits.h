#pragma once
#include <string>

namespace vistrel {

// The largest picture decoded, in pixels: a header names any size it likes, and decoding takes
// three bytes a pixel and more, whatever the file's own size. Fifty million pixels hold the
// longest description pictures sellers make (790 x 30,000) with room to spare.
inline constexpr long long kMaxPicturePixels = 50'000'000;

// Empty when a picture of `width` x `height` may be decoded; otherwise why not, for a message
// that names the file: "尺寸 W×H 超过 5000 万像素的上限".
std::string PictureSizeRefusal(long long width, long long height);

}  // namespace vistrel
