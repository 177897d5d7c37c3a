/*
 * Tests how an export copies item pictures and description pictures into package folders named
 * after the export file, and how it rewrites description picture addresses to point at those
 * copies. NoiseJpeg builds JPEGs of random pixels with libjpeg, and TwoColourBmp builds bitmaps
 * byte by byte. ReadJpegInfo reads back the size and the first luminance quantization value, which
 * shows the quality a copy was re-encoded at. PicturesTest gives each test a store and makes
 * TItemExpentTools bound to a file under the store's output folder; RewriteDesc always filters
 * before it copies. Parameterized suites forge header sizes and descriptions whose pictures have
 * no row.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <random>

#include <jpeglib.h>

#include "ExportFixture.h"
#include "core/CommonFuncs.h"
#include "export/ExportLayout.h"
#include "export/ItemExpentTools.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

// A JPEG of random pixels at quality 100: about 1 byte a pixel, so the size is chosen by the
// picture's area.
std::string NoiseJpeg(int width, int height) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  // With jpeg_std_error, a libjpeg error ends the whole test process instead of failing one test.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates and grows the buffer itself; buffer and size hold the result only
  // after jpeg_finish_compress, and the buffer is released with free below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  // jpeg_set_defaults reads in_color_space, so the colour space must be set first, and the quality
  // must come after the defaults.
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  // A fixed seed makes each size give the same bytes on every run, so the size checks repeat.
  std::mt19937 random(7);
  // Three bytes a pixel, one for each RGB component.
  std::vector<unsigned char> row(width * 3);
  while (info.next_scanline < info.image_height) {
    for (auto& b : row) b = static_cast<unsigned char>(random());
    JSAMPROW p = row.data();
    // One scanline per call; each call advances next_scanline, which ends the loop at
    // image_height.
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  // The bytes are copied out before the compressor is destroyed and the buffer freed.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

struct TJpegInfo {
  int Width = 0, Height = 0;
  int FirstLuminanceStep = 0;  // 16 scaled by the quality: 20 at quality 40
};

// Reads only the header; quantization tables come from the header's tables, and a missing table 0
// gives 0.
TJpegInfo ReadJpegInfo(const std::string& data) {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  jpeg_read_header(&info, TRUE);
  // At quality 40 libjpeg scales by 5000/40 = 125 percent, so the base step 16 becomes
  // (16*125+50)/100 = 20.
  TJpegInfo result{static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                   info.quant_tbl_ptrs[0] ? info.quant_tbl_ptrs[0]->quantval[0] : 0};
  jpeg_destroy_decompress(&info);
  return result;
}

// A 24-bit bottom-up bitmap: left half red, right half blue.
std::string TwoColourBmp(int width, int height) {
  // Bitmap rows are padded to a multiple of 4 bytes: width 40 gives 120 bytes, and width 9 would
  // give 27 rounded up to 28.
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  // 54 bytes are the 14-byte file header plus the 40-byte info header, followed by the pixel rows.
  std::string d(54 + rowBytes * height, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<char>(v >> (8 * i));
  };
  d[0] = 'B';
  d[1] = 'M';
  // File size at 2, pixel offset at 10, info header size at 14, width at 18 and height at 22, all
  // little-endian; a positive height means bottom-up rows.
  put32(2, d.size());
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  // One plane and 24 bits a pixel; the compression field stays zero, meaning uncompressed rows.
  d[26] = 1;
  d[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      size_t at = 54 + y * rowBytes + x * 3;
      // Pixels are stored blue, green, red; green stays zero, so the left half is pure red and the
      // right half pure blue.
      d[at] = static_cast<char>(x < width / 2 ? 0 : 255);      // B
      d[at + 2] = static_cast<char>(x < width / 2 ? 255 : 0);  // R
    }
  return d;
}

class PicturesTest : public ::testing::Test {
 protected:
  // The file name decides the package folders, so a second tools in one test is given another name
  // to keep its copies apart.
  std::unique_ptr<TItemExpentTools> Tools(int expType, const std::string& name = "shop.csv") {
    auto option = TItemExpentOption::Create((Store.Out / name).string(), expType);
    EXPECT_TRUE(option);
    return TItemExpentTools::Create(std::make_shared<TItemExpentList>(), std::move(option));
  }
  // Filters and rewrites the item's description as a run does; answers the result.
  std::string RewriteDesc(TItemExpentTools& tools, TItemData& item) {
    // EXPECT rather than ASSERT, so the rewrite still runs and its result is still checked after a
    // filter failure.
    EXPECT_TRUE(tools.DoFiler(item));
    tools.CopyDescImgAndChgUrl(item);
    return item.desc;
  }
  std::string PackageDescUrl() { return "file://" + Store.Out.Str() + "/shop_描述图片/"; }

  test::TExportStore Store;
};

}  // namespace

TEST_F(PicturesTest, PackageFoldersFollowTheFileName) {
  // The folders come from the file name without its extension, matched whatever the extension's
  // case; the description folder adds the _描述图片 suffix.
  EXPECT_EQ(TItemExpentOption::PackageImagePath("/out/shop.csv"), "/out/shop/");
  EXPECT_EQ(TItemExpentOption::PackageDescPath("/out/shop.CSV"), "/out/shop_描述图片/");
  EXPECT_EQ(TItemExpentOption::PackageImagePath("/out/shop.txt"), "/out/shop/");
  auto option = TItemExpentOption::Create((Store.Out / "店铺.csv").string(), kExpTb5);
  ASSERT_TRUE(option);
  EXPECT_EQ(option->ImageDescPathUrl(), "file://" + Store.Out.Str() + "/店铺_描述图片/");
}

TEST_F(PicturesTest, FoldersExistEvenWhenNothingIsCopied) {
  Store.SaveRules(tFilerOptions{});
  Store.AddItem("1001");
  Store.AddPicture("1001", 0, 0);
  auto tools = Tools(kExpTb5);
  auto item = Store.Load("1001");
  // Both package folders must exist after the copy even though the picture folder stays empty.
  tools->CopyAllItemImg(*item);
  EXPECT_TRUE(fs::is_directory(Store.Out / "shop"));
  EXPECT_TRUE(fs::is_directory(Store.Out / "shop_描述图片"));
  EXPECT_TRUE(fs::is_empty(Store.Out / "shop"));
}

TEST_F(PicturesTest, MainAndPropertyPicturesAreCopiedAsTbi) {
  Store.AddItem("1001");
  std::string a = Store.AddPicture("1001", 0, 0), b = Store.AddPicture("1001", 0, 1);
  std::string p = Store.AddPicture("1001", 1, 0, "1:2");
  // Added with false as its last argument; the test expects it neither copied nor counted, so
  // three of four pictures count.
  std::string missing = Store.AddPicture("1001", 0, 2, "", false);
  auto tools = Tools(kExpTb5);
  tools->CopyAllItemImg(*Store.Load("1001"));
  for (const auto& name : {a, b, p})
    EXPECT_EQ(test::ReadFile(Store.Out / "shop" / (name + ".tbi")), "picture " + name);
  EXPECT_FALSE(fs::exists(Store.Out / "shop" / (missing + ".tbi")));
  EXPECT_EQ(tools->Counts().ItemPictures, 3);
  // A second copy of the same picture finds it there and leaves it.
  EXPECT_EQ(tools->CopyItemImg(a), 0);
  // A name that leads out of the picture folder also yields 0.
  EXPECT_EQ(tools->CopyItemImg("../escape"), 0);
}

TEST_F(PicturesTest, PaipaiTakesMainPicturesAsJpgOnly) {
  Store.AddItem("1001");
  std::string a = Store.AddPicture("1001", 0, 0);
  std::string p = Store.AddPicture("1001", 1, 0, "1:2");
  auto tools = Tools(kExpPaipai);
  // Paipai writes main pictures as .jpg; the property picture p is expected under neither
  // extension.
  tools->CopyAllItemImg(*Store.Load("1001"));
  EXPECT_EQ(test::ReadFile(Store.Out / "shop" / (a + ".jpg")), "picture " + a);
  EXPECT_FALSE(fs::exists(Store.Out / "shop" / (p + ".jpg")));
  EXPECT_FALSE(fs::exists(Store.Out / "shop" / (p + ".tbi")));
}

TEST_F(PicturesTest, PictureShownTwiceIsCopiedOnceAndBothAddressesPointAtIt) {
  const std::string url = "http://img01.taobaocdn.com/bao/a.jpg";
  Store.AddItem("1001", {{"description", "<p><img src=\"" + url + "\"><img src=\"" +
                                             url + "\"></p>"}});
  // The row's address has an upper-case scheme and host, yet it must match the lower-case address
  // in the description.
  Store.AddDescPicture("1001", "HTTP://IMG01.TAOBAOCDN.COM/bao/a.jpg", "20240101abc.jpg");
  auto tools = Tools(kExpTb5);
  auto item = Store.Load("1001");
  std::string desc = RewriteDesc(*tools, *item);
  const std::string local = PackageDescUrl() + "20240101abc.jpg";
  EXPECT_EQ(desc, "<p><img src=\"" + local + "\"><img src=\"" + local + "\"></p>");
  EXPECT_EQ(test::ReadFile(Store.Out / "shop_描述图片" / "20240101abc.jpg"), "picture");
  // One file is copied, while both addresses in the description are rewritten.
  EXPECT_EQ(tools->Counts().DescPictures, 1);
  EXPECT_EQ(tools->Counts().DescUrls, 2);
  EXPECT_EQ(item->description.find("file://"), std::string::npos);  // the stored one stays
}

TEST_F(PicturesTest, OnlyMarketplacePicturesWhenAsked) {
  const std::string outside = "http://pics.example.com/a.jpg";
  Store.AddItem("1001", {{"description", "<p><img src=\"" + outside + "\"></p>"}});
  Store.AddDescPicture("1001", outside, "20240101out.jpg");

  auto tools = Tools(kExpTb5);  // the default rules have foOnlyExpTbPic
  auto item = Store.Load("1001");
  // A picture from outside the marketplace keeps its address and is not copied.
  EXPECT_NE(RewriteDesc(*tools, *item).find(outside), std::string::npos);
  EXPECT_FALSE(fs::exists(Store.Out / "shop_描述图片" / "20240101out.jpg"));

  tFilerOptions flags = tFilerOptions::Default();
  flags.Exclude(foOnlyExpTbPic);
  Store.SaveRules(flags);
  auto all = Tools(kExpTb5, "all.csv");
  auto again = Store.Load("1001");
  EXPECT_EQ(RewriteDesc(*all, *again).find(outside), std::string::npos);
  EXPECT_TRUE(fs::exists(Store.Out / "all_描述图片" / "20240101out.jpg"));
}

// No description-picture row is added, so the picture cannot be found.
TEST_F(PicturesTest, PictureWithoutRowIsLoggedAndRemovedWhenAsked) {
  const std::string lost = "http://img02.taobaocdn.com/bao/lost.jpg";
  Store.AddItem("1001", {{"description", "<p>x<img src=\"" + lost + "\">y</p>"}});
  auto tools = Tools(kExpTb5);  // the default rules have foDelNoFindImg
  auto item = Store.Load("1001");
  // The picture is taken out and the text on both sides joins.
  EXPECT_EQ(RewriteDesc(*tools, *item), "<p>xy</p>");
  EXPECT_TRUE(Store.Db.Log.Contains(lost + "没有找到！"));
  EXPECT_TRUE(Store.Db.Log.Contains("自动清理不存在的图片连接：" + lost + "成功！"));

  tFilerOptions flags = tFilerOptions::Default();
  flags.Exclude(foDelNoFindImg);
  Store.SaveRules(flags);
  auto keep = Tools(kExpTb5, "keep.csv");
  auto again = Store.Load("1001");
  EXPECT_NE(RewriteDesc(*keep, *again).find(lost), std::string::npos);
}

TEST_F(PicturesTest, DescriptionChangedAfterTheChainIsListedAfresh) {
  const std::string before = "http://img01.taobaocdn.com/bao/before.jpg";
  const std::string after = "http://img01.taobaocdn.com/bao/after.jpg";
  Store.AddItem("1001", {{"description", "<img src=\"" + before + "\">"}});
  Store.AddDescPicture("1001", after, "20240101after.jpg");
  auto tools = Tools(kExpTb5);
  auto item = Store.Load("1001");
  // The filter runs on the old description; the description then changes before the copy, and the
  // test expects the copy step to work from the new addresses and never report the old one
  // missing.
  ASSERT_TRUE(tools->DoFiler(*item));
  item->description = "<img src=\"" + after + "\">";
  item->desc = item->description;
  tools->CopyDescImgAndChgUrl(*item);
  EXPECT_EQ(item->desc, "<img src=\"" + PackageDescUrl() + "20240101after.jpg\">");
  EXPECT_FALSE(Store.Db.Log.Contains(before + "没有找到！"));
}

TEST_F(PicturesTest, RowWithoutFileIsLoggedAndStillPointedAtThePackage) {
  const std::string url = "http://img01.taobaocdn.com/bao/gone.jpg";
  Store.AddItem("1001", {{"description", "<img src=\"" + url + "\">"}});
  // The row is added with empty content; the test expects the file reported missing at its path
  // under DescPictures while the address still points into the package.
  Store.AddDescPicture("1001", url, "20240101gone.jpg", "");
  auto tools = Tools(kExpTb5);
  auto item = Store.Load("1001");
  EXPECT_NE(RewriteDesc(*tools, *item).find(PackageDescUrl() + "20240101gone.jpg"),
            std::string::npos);
  EXPECT_TRUE(
      Store.Db.Log.Contains((Store.DescPictures() / "20240101gone.jpg").string() + "没有找到！"));
}

TEST_F(PicturesTest, LargeJpegIsReencodedAtQuality40AndLargePngCopied) {
  const std::string jpeg = NoiseJpeg(1600, 1000);
  // The source must be near 3 MiB (above 2,883,584 bytes) to be large enough for re-encoding.
  ASSERT_GT(jpeg.size(), 3u * 1024 * 1024 - 256 * 1024) << jpeg.size();
  // A PNG signature followed by 3 MiB of filler; the test expects it copied byte for byte, so
  // DescCompressed counts only the JPEG.
  std::string png = "\x89PNG\r\n\x1a\n" + std::string(3 * 1024 * 1024, 'p');
  const std::string big = "http://img01.taobaocdn.com/big.jpg", pic = "http://img01.taobaocdn.com/big.png";
  Store.AddItem("1001", {{"description", "<img src=\"" + big + "\"><img src=\"" + pic + "\">"}});
  Store.AddDescPicture("1001", big, "20240101big.jpg", jpeg);
  Store.AddDescPicture("1001", pic, "20240101big.png", png);
  auto tools = Tools(kExpTb5);
  auto item = Store.Load("1001");
  RewriteDesc(*tools, *item);

  const std::string copy = test::ReadFile(Store.Out / "shop_描述图片" / "20240101big.jpg");
  TJpegInfo info = ReadJpegInfo(copy);
  EXPECT_EQ(info.Width, 1600);
  EXPECT_EQ(info.Height, 1000);
  EXPECT_EQ(info.FirstLuminanceStep, 20);
  EXPECT_LT(copy.size(), jpeg.size());
  EXPECT_EQ(test::ReadFile(Store.Out / "shop_描述图片" / "20240101big.png"), png);
  EXPECT_EQ(tools->Counts().DescCompressed, 1);
}

TEST_F(PicturesTest, CompressPicReadsBitmapsAndStretches) {
  const auto bmp = Store.Out / "pic.BMP";
  test::WriteFile(bmp, TwoColourBmp(40, 10));
  const auto out = Store.Out / "pic.jpg";
  // Zero width and height keep the source size; 20 and 30 below stretch 40×10 to 20×30 without
  // keeping the proportions.
  ASSERT_TRUE(TItemExpentTools::CompressPic(bmp.string(), out.string(), 90, 0, 0));
  TJpegInfo info = ReadJpegInfo(test::ReadFile(out));
  EXPECT_EQ(info.Width, 40);
  EXPECT_EQ(info.Height, 10);
  ASSERT_TRUE(TItemExpentTools::CompressPic(bmp.string(), out.string(), 90, 20, 30));
  info = ReadJpegInfo(test::ReadFile(out));
  EXPECT_EQ(info.Width, 20);
  EXPECT_EQ(info.Height, 30);

  const auto broken = Store.Out / "broken.jpg";
  // The first 300 bytes of a JPEG: a truncated picture must fail, and so must a source that does
  // not exist.
  test::WriteFile(broken, NoiseJpeg(64, 64).substr(0, 300));
  EXPECT_FALSE(TItemExpentTools::CompressPic(broken.string(), (Store.Out / "x.jpg").string(), 40, 0, 0));
  EXPECT_FALSE(TItemExpentTools::CompressPic((Store.Out / "none.jpg").string(),
                                             (Store.Out / "y.jpg").string(), 40, 0, 0));
}

// A picture whose header claims a size it does not hold: a file of a few kilobytes that would
// take hundreds of megabytes and seconds to decode. The size is refused from the header alone,
// naming it, and nothing is written.
struct TClaimCase {
  const char* Name;
  bool Bitmap;
  int Width, Height;
  const char* Says;
};

// Lets gtest name a failing case by its Name instead of dumping the struct's bytes.
void PrintTo(const TClaimCase& c, std::ostream* os) { *os << c.Name; }

std::string ClaimSize(const TClaimCase& c) {
  // Writes the low `bytes` bytes of value at `at`, in big- or little-endian order.
  auto put = [](std::string& data, size_t at, uint32_t value, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i)
      data[at + i] = static_cast<char>(value >> (8 * (bigEndian ? bytes - 1 - i : i)));
  };
  if (c.Bitmap) {
    std::string bmp = TwoColourBmp(40, 10);
    put(bmp, 18, c.Width, 4, false);
    put(bmp, 22, c.Height, 4, false);
    return bmp;
  }
  std::string jpeg = NoiseJpeg(64, 64);
  // After the FF C0 baseline frame marker come two length bytes and one precision byte, so height
  // sits at +5 and width at +7, each two bytes big-endian.
  const size_t sof = jpeg.find("\xFF\xC0");  // marker, length, precision, height, width
  put(jpeg, sof + 5, c.Height, 2, true);
  put(jpeg, sof + 7, c.Width, 2, true);
  return jpeg;
}

class ClaimedSizeTest : public PicturesTest, public ::testing::WithParamInterface<TClaimCase> {};

TEST_P(ClaimedSizeTest, IsRefusedFromTheHeaderAlone) {
  const auto source = Store.Out / (GetParam().Bitmap ? "claim.bmp" : "claim.jpg");
  const auto out = Store.Out / "claim-out.jpg";
  test::WriteFile(source, ClaimSize(GetParam()));
  std::string why;
  EXPECT_FALSE(TItemExpentTools::CompressPic(source.string(), out.string(), 40, 0, 0, &why));
  EXPECT_EQ(why, GetParam().Says);
  EXPECT_FALSE(fs::exists(out));
}

// 9000×9000 is 81,000,000 pixels, above the 50,000,000 limit; 65500 is near the 16-bit JPEG
// field's largest value; 0x7FFFFFFF is the largest positive 32-bit bitmap value, and the expected
// message prints it in full.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ClaimedSizeTest,
    ::testing::Values(
        TClaimCase{"JpegNineThousandSquare", false, 9000, 9000,
                   "尺寸 9000×9000 超过 5000 万像素的上限"},
        TClaimCase{"JpegLargestHeader", false, 65500, 65500,
                   "尺寸 65500×65500 超过 5000 万像素的上限"},
        TClaimCase{"BitmapNineThousandSquare", true, 9000, 9000,
                   "尺寸 9000×9000 超过 5000 万像素的上限"},
        TClaimCase{"BitmapLargestHeader", true, 0x7FFFFFFF, 0x7FFFFFFF,
                   "尺寸 2147483647×2147483647 超过 5000 万像素的上限"}),
    [](const auto& info) { return std::string(info.param.Name); });

// In an export, such a picture over 2 MiB is copied as it is, and the log says why it was not
// re-encoded.
TEST_F(PicturesTest, ALargePictureClaimingAHugeSizeIsCopiedAsItIs) {
  // A header claiming 9000×9000, then 2 MiB of zero bytes to put the file over 2 MiB.
  const std::string claim =
      ClaimSize({"", false, 9000, 9000, ""}) + std::string(2 * 1024 * 1024, '\0');
  const std::string url = "http://img01.taobaocdn.com/huge.jpg";
  Store.AddItem("1001", {{"description", "<img src=\"" + url + "\">"}});
  Store.AddDescPicture("1001", url, "20240101huge.jpg", claim);
  auto tools = Tools(kExpTb5);
  auto item = Store.Load("1001");
  RewriteDesc(*tools, *item);
  EXPECT_EQ(test::ReadFile(Store.Out / "shop_描述图片" / "20240101huge.jpg"), claim);
  EXPECT_EQ(tools->Counts().DescCompressed, 0);
  // The log joins the source path with the same reason CompressPic gives in ClaimedSizeTest.
  EXPECT_TRUE(Store.Db.Log.Contains("图片 " + (Store.DescPictures() / "20240101huge.jpg").string() +
                                    " 未重新压缩，原样复制：尺寸 9000×9000 超过 5000 万像素的上限"));
}

// A picture without a row is taken out wherever the filtered description still shows it,
// however the address is written there; one the filter chain already took out leaves the
// description as the chain wrote it.
struct TLostCase {
  const char* Name;
  std::string Description;
  std::string EndAddDesc;  // added by the rules after the chain
  std::string Expected;
  bool Removed;  // a removal is logged
};

class LostPictureTest : public PicturesTest, public ::testing::WithParamInterface<TLostCase> {};

TEST_P(LostPictureTest, IsRemovedWhereverItIsStillShown) {
  const TLostCase& c = GetParam();
  Store.AddItem("1001", {{"description", c.Description}});
  tFilerOptions flags = tFilerOptions::Default();
  // The end text is switched on only for cases that have some to add.
  if (!c.EndAddDesc.empty()) flags.Include(foEndAddDesc);
  Store.SaveRules(flags, [&](TFilerDescCls& rules) { rules.EndAddDesc = c.EndAddDesc; });
  auto tools = Tools(kExpTb5);
  auto item = Store.Load("1001");
  std::vector<std::string> addresses;
  // The single address, read before filtering, is the one every log line must name.
  ASSERT_EQ(item->GetDescImgList(addresses), 1);
  EXPECT_EQ(RewriteDesc(*tools, *item), c.Expected);
  EXPECT_TRUE(Store.Db.Log.Contains(addresses[0] + "没有找到！"));
  // When the chain has already removed the picture, no removal is logged.
  EXPECT_EQ(Store.Db.Log.Contains("自动清理不存在的图片连接：" + addresses[0] + "成功！"),
            c.Removed);
}

// In the first case the chain removes the picture with its image map; the second keeps the &amp;
// reference in the address; the third adds the picture back with &#47; slashes and an upper-case
// host, and it must still be recognised and removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, LostPictureTest,
    ::testing::Values(
        TLostCase{"GoneWithItsImageMap",
                  "<div><img src=\"http://img03.taobaocdn.com/banner.jpg\" usemap=\"#m\">"
                  "<map name=\"m\"></map></div><p>x</p>",
                  "", "<p>x</p>", false},
        TLostCase{"AmpersandInTheAddress",
                  "<p>x<img src=\"http://img02.taobaocdn.com/bao/a&amp;b.jpg\">y</p>", "",
                  "<p>xy</p>", true},
        TLostCase{"BackThroughNumericReferences",
                  "<div><img src=\"http://img03.taobaocdn.com/banner.jpg\" usemap=\"#m\">"
                  "<map name=\"m\"></map></div><p>x</p>",
                  "<img src=\"http:&#47;&#47;IMG03.taobaocdn.com&#47;banner.jpg\">", "<p>x</p>",
                  true}),
    [](const auto& info) { return std::string(info.param.Name); });
