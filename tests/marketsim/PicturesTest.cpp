// Pictures are real files: JPEGs decode, PNG chunks check out, GIF codes decode to every pixel.
#include <gtest/gtest.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <optional>
#include <set>

#include <jpeglib.h>

#include "Pictures.h"
#include "SimClient.h"
#include "support/MarketSim.h"

namespace vistrel::test {
namespace {

// Width and height of a decoded picture.
struct TSize {
  int Width = 0, Height = 0;
};

// Mgr comes first, so the err pointer libjpeg passes to the error handler can be cast back to this
// struct to reach Jump.
struct TJpegError {
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
};

// Decodes every scanline so damaged data raises a libjpeg error. Returns the output size, or
// nullopt on any error.
std::optional<TSize> DecodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.Mgr);
  // libjpeg's default error_exit ends the process. This handler jumps back to the setjmp below
  // instead.
  error.Mgr.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<TJpegError*>(c->err)->Jump, 1);
  };
  // setjmp returns 0 on the first pass and nonzero after the longjmp, which then frees the decoder
  // and reports failure.
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // A single row buffer of width × components bytes is reused for every scanline.
  std::vector<unsigned char> row(size_t(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&info, &r, 1);
  }
  TSize size{static_cast<int>(info.output_width), static_cast<int>(info.output_height)};
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return size;
}

// Reads a big-endian 32-bit value from 4 bytes starting at `at`. The caller must ensure those
// bytes exist.
uint32_t Be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}

// Walks the chunks, checks every CRC and that the image data inflates to the right length.
std::optional<TSize> DecodePng(const std::string& s) {
  // The fixed 8-byte PNG signature.
  if (s.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  TSize size;
  std::string idat;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 + length bytes
  // in all.
  for (size_t at = 8; at + 12 <= s.size();) {
    uint32_t length = Be32(s, at);
    if (at + 12 + length > s.size()) return std::nullopt;
    std::string type = s.substr(at + 4, 4);
    // The CRC covers the type and the data, not the length.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(s.data() + at + 4), length + 4);
    if (crc != Be32(s, at + 8 + length)) return std::nullopt;
    // The IHDR data begins with width and then height.
    if (type == "IHDR") size = {int(Be32(s, at + 8)), int(Be32(s, at + 12))};
    // IDAT chunks are joined, since their data forms one zlib stream.
    if (type == "IDAT") idat += s.substr(at + 8, length);
    if (type == "IEND") {
      auto raw = Inflate(idat, 15);
      // Assumes 8-bit RGB with one filter byte per row. For 120×80 that is 80 × (360 + 1) = 28880
      // bytes.
      if (!raw || raw->size() != size_t(size.Height) * (size_t(size.Width) * 3 + 1))
        return std::nullopt;
      return size;
    }
    at += 12 + length;
  }
  // Reached when no IEND chunk is found.
  return std::nullopt;
}

// A small LZW decoder of our own, enough to prove every pixel is there.
std::optional<TSize> DecodeGif(const std::string& s) {
  // Accepts only GIF89a and needs the 13-byte header.
  if (s.compare(0, 6, "GIF89a") != 0 || s.size() < 13) return std::nullopt;
  auto u16 = [&](size_t at) { return int(uint8_t(s[at])) | int(uint8_t(s[at + 1])) << 8; };
  size_t at = 13;
  // Bit 7 of byte 10 flags a global colour table of 3 × 2^(n+1) bytes, where n is the low 3 bits.
  // For n = 7 that skips 768 bytes.
  if (uint8_t(s[10]) & 0x80) at += 3u << ((uint8_t(s[10]) & 7) + 1);
  // Skips each extension: the '!' and label byte, then length-prefixed sub-blocks up to the
  // zero-length one.
  while (at < s.size() && s[at] == '!') {  // extensions (comments)
    at += 2;
    while (at < s.size() && s[at] != 0) at += uint8_t(s[at]) + 1;
    ++at;
  }
  // The image descriptor starts with ',' followed by left, top, width and height as little-endian
  // 16-bit values and a packed byte. The LZW minimum code size sits at offset 10.
  if (at + 11 > s.size() || s[at] != ',') return std::nullopt;
  TSize size{u16(at + 5), u16(at + 7)};
  int minCode = uint8_t(s[at + 10]);
  at += 11;
  std::string data;
  // Joins the image data sub-blocks until the zero-length terminator.
  while (at < s.size() && s[at] != 0) {
    data += s.substr(at + 1, uint8_t(s[at]));
    at += uint8_t(s[at]) + 1;
  }
  // The clear code is 2^minCode, end follows it, and codes start at minCode + 1 bits. For minCode
  // 8: clear 256, end 257, 9-bit codes.
  int clear = 1 << minCode, end = clear + 1, width = minCode + 1;
  std::vector<std::string> table;
  auto reset = [&] {
    table.assign(clear + 2, "");
    for (int i = 0; i < clear; ++i) table[i] = std::string(1, char(i));
    width = minCode + 1;
  };
  reset();
  size_t pixels = 0, bit = 0;
  std::string prev;
  while (bit + width <= data.size() * 8) {
    int code = 0;
    // Codes are packed least significant bit first.
    for (int b = 0; b < width; ++b, ++bit) code |= ((uint8_t(data[bit / 8]) >> (bit % 8)) & 1) << b;
    if (code == clear) {
      reset();
      prev.clear();
      continue;
    }
    // The end code counts as success only if the decoded pixels equal width × height.
    if (code == end)
      return pixels == size_t(size.Width) * size.Height ? std::optional(size) : std::nullopt;
    std::string entry;
    // A known code expands to its table entry. A code equal to the table size is the one code not
    // yet added: prev plus prev's first byte. Anything larger is invalid.
    if (code < int(table.size()))
      entry = table[code];
    else if (code == int(table.size()) && !prev.empty())
      entry = prev + prev[0];
    else
      return std::nullopt;
    // Each code after the first adds prev plus the first byte of the current entry.
    if (!prev.empty()) table.push_back(prev + entry[0]);
    // The code width grows once the table fills the current width, up to 12 bits.
    if (int(table.size()) == (1 << width) && width < 12) ++width;
    pixels += entry.size();
    prev = entry;
  }
  return std::nullopt;
}

// Picks a decoder by Content-Type. Any other type gives nullopt.
std::optional<TSize> Decode(const std::string& type, const std::string& bytes) {
  if (type == "image/jpeg") return DecodeJpeg(bytes);
  if (type == "image/png") return DecodePng(bytes);
  if (type == "image/gif") return DecodeGif(bytes);
  return std::nullopt;
}

// Fetches every own, property and description picture of items 0 and 1 and decodes each. All three
// formats must appear, along with a JPEG over 2 MiB.
TEST(MarketSimPictures, EveryPictureOfAnItemDecodes) {
  TMarketSimOptions o;
  o.PicturesPerItem = 5;
  TMarketSim sim(o);
  auto shop = sim.Catalogue().at(0);
  std::set<std::string> types;
  bool large = false;
  httplib::Client client("127.0.0.1", sim.Port());
  for (const auto& id : {shop.ItemIds[0], shop.ItemIds[1]}) {
    TApiParams p = SystemParams("taobao.item.get", TMarketSim::DefaultAppKey());
    p["num_iid"] = id;
    p["fields"] = "desc,item_img.url,prop_img.url";
    auto reply = CallApi(sim.Port(), p, TMarketSim::DefaultAppSecret());
    const auto& item = reply["item_get_response"]["item"];
    std::vector<std::string> urls;
    for (const auto& img : item["item_imgs"]["item_img"].GetArray())
      urls.push_back(img["url"].GetString());
    for (const auto& img : item["prop_imgs"]["prop_img"].GetArray())
      urls.push_back(img["url"].GetString());
    std::string desc = item["desc"].GetString();
    // The search resumes 5 bytes past each match, just after src=".
    for (size_t at = desc.find("src=\""); at != std::string::npos; at = desc.find("src=\"", at + 5))
      urls.push_back(desc.substr(at + 5, desc.find('"', at + 5) - at - 5));
    for (const auto& url : urls) {
      // Removing BaseUrl() leaves the path to request.
      auto res = client.Get(url.substr(sim.BaseUrl().size()).c_str());
      ASSERT_TRUE(res) << url;
      ASSERT_EQ(res->status, 200) << url;
      std::string type = res->get_header_value("Content-Type");
      types.insert(type);
      auto size = Decode(type, res->body);
      ASSERT_TRUE(size) << url << " (" << type << ", " << res->body.size() << " bytes)";
      EXPECT_GT(size->Width, 0);
      large |= res->body.size() > 2 * 1024 * 1024 && type == "image/jpeg";
    }
  }
  EXPECT_EQ(types, (std::set<std::string>{"image/jpeg", "image/png", "image/gif"}));
  EXPECT_TRUE(large) << "item 0 carries a JPEG over 2 MiB";
}

// Works on the factory directly. The same shape at another address must give different bytes, the
// same address the same bytes, and every format must decode to the requested 120×80.
TEST(MarketSimPictures, EachAddressGetsItsOwnBytes) {
  marketsim::TPictureFactory factory;
  for (auto format : {marketsim::TPictureFormat::Jpeg, marketsim::TPictureFormat::Png,
                      marketsim::TPictureFormat::Gif}) {
    marketsim::TPictureInfo shape{format, 120, 80, 7, false};
    auto a = factory.Make(shape, "/img/a.jpg");
    auto b = factory.Make(shape, "/img/b.jpg");
    EXPECT_NE(*a, *b);
    EXPECT_EQ(*a, *factory.Make(shape, "/img/a.jpg"));
    auto size = Decode(std::string(marketsim::PictureContentType(format)), *b);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->Width, 120);
    EXPECT_EQ(size->Height, 80);
  }
}

}  // namespace
}  // namespace vistrel::test
