/*
 * Decodes an in-memory Windows bitmap into top-down RGB. It checks the file and info headers,
 * refuses oversized pictures through PictureSizeRefusal, loads the palette for 8 bits, then copies
 * each padded source row into place. U16 and U32 read little-endian values.
 */
#include "export/BmpReader.h"

#include <cstdint>
#include <cstdlib>

namespace vistrel {
namespace {

uint32_t U16(const std::string& d, size_t at) {
  return static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8;
}

uint32_t U32(const std::string& d, size_t at) { return U16(d, at) | U16(d, at + 2) << 16; }

}  // namespace

bool ReadBmp(const std::string& data, TRgbImage& image, std::string* why) {
  constexpr size_t kFileHeader = 14;
  // The 14-byte file header plus a 40-byte info header must be present so every fixed field read
  // below, up to offset 50, lies inside the data.
  if (data.size() < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelsAt = U32(data, 10);
  const uint32_t infoSize = U32(data, 14);
  if (infoSize < 40) return false;
  const int32_t width = static_cast<int32_t>(U32(data, 18));
  const int32_t rawHeight = static_cast<int32_t>(U32(data, 22));
  const uint32_t bits = U16(data, 28), compression = U32(data, 30);
  // BI_RGB only (and BI_BITFIELDS for 32 bits, which Windows writes in the usual BGRA order).
  if (compression != 0 && !(compression == 3 && bits == 32)) return false;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  // INT32_MIN is refused because its absolute value does not fit in int32_t.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  const bool topDown = rawHeight < 0;
  const int32_t height = std::abs(rawHeight);
  if (std::string refusal = PictureSizeRefusal(width, height); !refusal.empty()) {
    if (why) *why = std::move(refusal);
    return false;
  }

  std::vector<uint32_t> palette;
  if (bits == 8) {
    uint32_t colours = U32(data, 46);
    // A count of 0, or one above 256, means a full 256-entry table.
    if (colours == 0 || colours > 256) colours = 256;
    const size_t at = kFileHeader + infoSize;
    // The palette starts right after the info header, at 14 + infoSize, with 4 bytes per colour.
    if (at + colours * 4 > data.size()) return false;
    for (uint32_t i = 0; i < colours; ++i) palette.push_back(U32(data, at + i * 4));
  }
  // Rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3 words, so 12
  // bytes.
  const size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  if (pixelsAt > data.size() || rowBytes * height > data.size() - pixelsAt) return false;

  image.Width = width;
  image.Height = height;
  image.Rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  for (int32_t y = 0; y < height; ++y) {
    // Bottom-up files store the last row first, so output row y comes from source row height - 1 -
    // y.
    const size_t src = pixelsAt + rowBytes * (topDown ? y : height - 1 - y);
    unsigned char* dst = &image.Rgb[static_cast<size_t>(y) * width * 3];
    for (int32_t x = 0; x < width; ++x, dst += 3) {
      uint32_t bgr;
      if (bits == 8) {
        const size_t index = static_cast<unsigned char>(data[src + x]);
        // An index past the palette gives black.
        bgr = index < palette.size() ? palette[index] : 0;
      } else {
        // Pixel bytes come in B, G, R order, which puts B in the low byte, so the shifts below
        // emit R first. At 32 bits the fourth byte is ignored.
        bgr = U16(data, src + x * (bits / 8)) |
              static_cast<uint32_t>(static_cast<unsigned char>(data[src + x * (bits / 8) + 2]))
                  << 16;
      }
      dst[0] = static_cast<unsigned char>(bgr >> 16);
      dst[1] = static_cast<unsigned char>(bgr >> 8);
      dst[2] = static_cast<unsigned char>(bgr);
    }
  }
  return true;
}

}  // namespace vistrel
