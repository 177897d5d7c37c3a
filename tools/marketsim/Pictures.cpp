/*
 * Makes repeatable test pictures in JPEG, PNG and GIF. TPictureFactory::Base draws a coloured
 * pattern (noise for large JPEGs) from seed and size, encodes it once, splits the bytes into a
 * head and a tail and caches the pair; Make places a comment carrying the caller's tag between the
 * two, so pictures sharing a base still differ in bytes when their tags differ. Each split sits
 * where the format allows an extra block: after the JPEG start marker, after PNG's IHDR, after
 * GIF's colour table.
 */
#include "Pictures.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <zlib.h>

#include "SimRandom.h"

namespace vistrel::marketsim {

namespace {

// A seed picks one of these patterns per size by its remainder, so seeds 5 and 13 give the same
// base picture.
constexpr uint32_t kVariants = 8;
constexpr uint32_t kLargeVariants = 4;
// Large pictures must reach 2 MiB plus 256 KiB, 2,359,296 bytes, to stay over 2 MiB with room to
// spare.
constexpr size_t kLargeMinBytes = 2 * 1024 * 1024 + 256 * 1024;
// Once cached bases would pass this total, the whole cache is emptied before the new one goes in.
constexpr size_t kCacheLimit = 256u * 1024 * 1024;

struct TRgbImage {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Pixels;  // RGB rows
};

TRgbImage PatternImage(int width, int height, uint32_t variant) {
  TRgbImage img{width, height, std::vector<unsigned char>(size_t(width) * height * 3)};
  TSimRandom r(MixSeed(variant, width, height));
  int baseR = 80 + int(r.Below(160)), baseG = 80 + int(r.Below(160)),
      baseB = 80 + int(r.Below(160));
  int stripe = 8 + int(r.Below(24));
  int bx = int(r.Below(std::max(1, width / 2))), by = int(r.Below(std::max(1, height / 2)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &img.Pixels[(size_t(y) * width + x) * 3];
      bool band = ((x + y) / stripe) % 2 == 0;
      bool block = x >= bx && x < bx + width / 3 && y >= by && y < by + height / 3;
      // Red rises by up to 60 across the width and blue by up to 60 down the height, wrapping at
      // 256; inside the block red is inverted and blue cut to a third.
      p[0] = static_cast<unsigned char>(block ? 255 - baseR
                                              : (baseR + x * 60 / std::max(1, width)) % 256);
      p[1] = static_cast<unsigned char>(band ? baseG : baseG / 2);
      p[2] = static_cast<unsigned char>(block ? baseB / 3
                                              : (baseB + y * 60 / std::max(1, height)) % 256);
    }
  }
  return img;
}

TRgbImage NoiseImage(int width, int height, uint32_t variant) {
  TRgbImage img{width, height, std::vector<unsigned char>(size_t(width) * height * 3)};
  // The seed depends only on the variant, so every larger attempt in the growth loop starts from
  // the same byte stream; each Next fills eight bytes.
  TSimRandom r(MixSeed(variant, 0xB16));
  for (size_t i = 0; i < img.Pixels.size(); i += 8) {
    uint64_t v = r.Next();
    for (size_t k = 0; k < 8 && i + k < img.Pixels.size(); ++k)
      img.Pixels[i + k] = (v >> (8 * k)) & 0xFF;
  }
  return img;
}

std::string EncodeJpeg(const TRgbImage& img, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  // libjpeg's default error exit ends the process; this one throws the message instead, and the
  // catch below frees the compressor and the output buffer before rethrowing.
  jerr.error_exit = [](j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    throw std::runtime_error(message);
  };
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  std::string result;
  jpeg_create_compress(&cinfo);
  try {
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = img.Width;
    cinfo.image_height = img.Height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(&img.Pixels[size_t(cinfo.next_scanline) * img.Width * 3]);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    result.assign(reinterpret_cast<char*>(out), outSize);
  } catch (...) {
    jpeg_destroy_compress(&cinfo);
    free(out);
    throw;
  }
  jpeg_destroy_compress(&cinfo);
  free(out);
  return result;
}

void PutBe32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// A chunk is a 4-byte big-endian data length, the type, the data and a CRC-32 over type and data;
// IEND, with no data, is 12 bytes.
std::string PngChunk(std::string_view type, std::string_view data) {
  std::string chunk;
  PutBe32(chunk, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type) + std::string(data);
  chunk += body;
  PutBe32(chunk, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                             static_cast<uInt>(body.size()))));
  return chunk;
}

// Answers the head (signature and IHDR) and the tail (IDAT and IEND) separately.
std::pair<std::string, std::string> EncodePng(const TRgbImage& img) {
  std::string raw;
  // Each row is a filter byte and then width * 3 bytes: a 100 by 50 picture gives 15,050 raw
  // bytes.
  raw.reserve((size_t(img.Width) * 3 + 1) * img.Height);
  for (int y = 0; y < img.Height; ++y) {
    raw += '\0';  // filter: none
    raw.append(reinterpret_cast<const char*>(&img.Pixels[size_t(y) * img.Width * 3]),
               size_t(img.Width) * 3);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6);
  packed.resize(packedSize);
  std::string ihdr;
  PutBe32(ihdr, img.Width);
  PutBe32(ihdr, img.Height);
  ihdr +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace
  std::string head = std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr);
  return {head, PngChunk("IDAT", packed) + PngChunk("IEND", "")};
}

// GIF with a 6x6x6 colour cube. LZW codes stay 9 bits wide: a clear code goes out every 250
// literals, before the code table would grow.
std::pair<std::string, std::string> EncodeGif(const TRgbImage& img) {
  std::string head = "GIF89a";
  auto put16 = [](std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  put16(head, img.Width);
  put16(head, img.Height);
  // A global colour table follows, with 8 bits per primary and 2^(7+1) = 256 entries; background
  // index and aspect ratio are then 0.
  head += static_cast<char>(0xF7);  // global table of 256 colours
  head += '\0';
  head += '\0';
  for (int i = 0; i < 256; ++i) {
    // Entries 0 to 215 form the cube in steps of 51, with entry 215 being 255,255,255; entries 216
    // to 255 repeat it.
    int c = std::min(i, 215);
    head += static_cast<char>((c / 36) * 51);
    head += static_cast<char>((c / 6 % 6) * 51);
    head += static_cast<char>((c % 6) * 51);
  }
  std::string tail;
  tail += ',';
  put16(tail, 0);
  put16(tail, 0);
  put16(tail, img.Width);
  put16(tail, img.Height);
  tail += '\0';
  // With a minimum code size of 8, code 256 clears and 257 ends the data, and codes start 9 bits
  // wide.
  tail += static_cast<char>(8);  // minimum code size

  std::string codes;
  uint32_t bitBuffer = 0;
  int bitCount = 0;
  // Packs each 9-bit code least significant bit first and writes every complete byte; a last
  // partial byte is flushed after the end code.
  auto emit = [&](int code) {
    bitBuffer |= static_cast<uint32_t>(code) << bitCount;
    bitCount += 9;
    while (bitCount >= 8) {
      codes += static_cast<char>(bitBuffer & 0xFF);
      bitBuffer >>= 8;
      bitCount -= 8;
    }
  };
  const int kClear = 256, kEnd = 257;
  emit(kClear);
  int run = 0;
  for (size_t i = 0; i < img.Pixels.size(); i += 3) {
    // After a clear the table holds 258 codes; 250 literals add at most 250 entries, staying under
    // 512, so the decoder never moves to 10-bit codes.
    if (run == 250) {
      emit(kClear);
      run = 0;
    }
    // Each channel divided by 51 gives 0 to 5, so the index is at most 5*36 + 5*6 + 5 = 215.
    int index = (img.Pixels[i] / 51) * 36 + (img.Pixels[i + 1] / 51) * 6 + img.Pixels[i + 2] / 51;
    emit(std::min(index, 215));
    ++run;
  }
  emit(kEnd);
  if (bitCount > 0) codes += static_cast<char>(bitBuffer & 0xFF);
  // The data goes in sub-blocks of at most 255 bytes, each led by its length; a zero block ends
  // the data and ';' ends the file.
  for (size_t i = 0; i < codes.size(); i += 255) {
    size_t n = std::min<size_t>(255, codes.size() - i);
    tail += static_cast<char>(n);
    tail.append(codes, i, n);
  }
  tail += '\0';
  tail += ';';
  return {head, tail};
}

std::string CommentBlock(TPictureFormat format, std::string_view tag) {
  // The tag is cut to 60000 bytes so that the JPEG segment length, the text plus its own two
  // bytes, fits in 16 bits.
  std::string text = "vistrel-marketsim " + std::string(tag.substr(0, 60000));
  std::string block;
  switch (format) {
    case TPictureFormat::Jpeg:
      block = "\xFF\xFE";
      block += static_cast<char>(((text.size() + 2) >> 8) & 0xFF);
      block += static_cast<char>((text.size() + 2) & 0xFF);
      block += text;
      break;
    case TPictureFormat::Png:
      block = PngChunk("tEXt", std::string("Comment", 7) + '\0' + text);
      break;
    case TPictureFormat::Gif:
      block = "\x21\xFE";
      for (size_t i = 0; i < text.size(); i += 255) {
        size_t n = std::min<size_t>(255, text.size() - i);
        block += static_cast<char>(n);
        block.append(text, i, n);
      }
      block += '\0';
      break;
  }
  return block;
}

}  // namespace

std::string_view PictureFormatName(TPictureFormat format) {
  switch (format) {
    case TPictureFormat::Png:
      return "png";
    case TPictureFormat::Gif:
      return "gif";
    default:
      return "jpeg";
  }
}

std::optional<TPictureFormat> PictureFormatOfName(std::string_view name) {
  if (name == "jpeg" || name == "jpg") return TPictureFormat::Jpeg;
  if (name == "png") return TPictureFormat::Png;
  if (name == "gif") return TPictureFormat::Gif;
  return std::nullopt;
}

std::string_view PictureContentType(TPictureFormat format) {
  switch (format) {
    case TPictureFormat::Png:
      return "image/png";
    case TPictureFormat::Gif:
      return "image/gif";
    default:
      return "image/jpeg";
  }
}

TPictureFormat PictureFormatOfPath(std::string_view path) {
  auto endsWith = [&](std::string_view tail) {
    if (path.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(path[path.size() - tail.size() + i])) != tail[i])
        return false;
    return true;
  };
  if (endsWith(".png")) return TPictureFormat::Png;
  if (endsWith(".gif")) return TPictureFormat::Gif;
  return TPictureFormat::Jpeg;
}

std::shared_ptr<const TPictureFactory::TBase> TPictureFactory::Base(const TPictureInfo& shape) {
  // Large applies only to JPEG, so a large PNG or GIF is made at its normal size. Sizes are
  // clamped to 1..4000, and large pictures share one cache entry per variant because the loop
  // below picks their size.
  bool large = shape.Large && shape.Format == TPictureFormat::Jpeg;
  int width = std::clamp(shape.Width, 1, 4000), height = std::clamp(shape.Height, 1, 4000);
  uint32_t variant = shape.Seed % (large ? kLargeVariants : kVariants);
  if (large) width = height = 0;  // a large picture has its own size
  TKey key{static_cast<int>(shape.Format), width, height, large, variant};
  {
    std::lock_guard lock(FLock);
    auto it = FCache.find(key);
    if (it != FCache.end()) return it->second;
  }
  auto base = std::make_shared<TBase>();
  if (large) {
    // Noise barely compresses, so its size is predictable; grow until it is clearly over 2 MiB.
    for (int w = 1200, h = 960;; w = w * 5 / 4, h = h * 5 / 4) {
      std::string jpeg = EncodeJpeg(NoiseImage(w, h, variant), 90);
      if (jpeg.size() >= kLargeMinBytes) {
        base->Head = jpeg.substr(0, 2);
        base->Tail = jpeg.substr(2);
        break;
      }
    }
  } else if (shape.Format == TPictureFormat::Jpeg) {
    std::string jpeg = EncodeJpeg(PatternImage(width, height, variant), 85);
    base->Head = jpeg.substr(0, 2);
    base->Tail = jpeg.substr(2);
  } else {
    TRgbImage img = PatternImage(width, height, variant);
    auto [head, tail] = shape.Format == TPictureFormat::Png ? EncodePng(img) : EncodeGif(img);
    base->Head = std::move(head);
    base->Tail = std::move(tail);
  }
  // The lock is not held while encoding, so two threads may build the same key; emplace keeps the
  // first entry and both callers get it.
  std::lock_guard lock(FLock);
  size_t bytes = base->Head.size() + base->Tail.size();
  if (FCacheBytes + bytes > kCacheLimit) {
    // Clearing drops only the cache's references; bases already handed out stay alive in their
    // callers' pointers.
    FCache.clear();
    FCacheBytes = 0;
  }
  auto [it, added] = FCache.emplace(key, base);
  if (added) FCacheBytes += bytes;
  return it->second;
}

std::shared_ptr<const std::string> TPictureFactory::Make(const TPictureInfo& shape,
                                                         std::string_view tag) {
  auto base = Base(shape);
  auto body = std::make_shared<std::string>();
  std::string comment = CommentBlock(shape.Format, tag);
  body->reserve(base->Head.size() + comment.size() + base->Tail.size());
  *body += base->Head;
  *body += comment;
  *body += base->Tail;
  return body;
}

}  // namespace vistrel::marketsim
