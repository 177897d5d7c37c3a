#pragma once
#include <string>
#include <vector>

#include "core/PictureLimits.h"

namespace vistrel {

// A decoded picture: rows top to bottom, three bytes (R, G, B) per pixel.
struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgb;
};

// Reads an uncompressed Windows bitmap of 8 (with palette), 24 or 32 bits per pixel, stored
// bottom-up or top-down. False for anything else, a truncated file, or one larger than
// kMaxPicturePixels (the reason then in `why`).
bool ReadBmp(const std::string& data, TRgbImage& image, std::string* why = nullptr);

}  // namespace vistrel
