#pragma once
#include <string>
#include <vector>

namespace vistrel {

// A decoded picture: rows top to bottom, three bytes (R, G, B) per pixel.
struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgb;
};

// Reads an uncompressed Windows bitmap of 8 (with palette), 24 or 32 bits per pixel, stored
// bottom-up or top-down. False for anything else or a truncated file.
bool ReadBmp(const std::string& data, TRgbImage& image);

// Pictures larger than this many pixels are not decoded: the memory would be the sender's to
// choose.
constexpr long long kMaxPicturePixels = 100'000'000;

}  // namespace vistrel
