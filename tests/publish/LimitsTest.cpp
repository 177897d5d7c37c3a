/*
 * Parameterized checks of the publish limits. Each case starts from one base item (id 700, a short
 * title, a category, price 12.5, a short description and one JPEG main picture). Its Change then
 * adjusts the item, the rules or the picture files. The item goes through PrepareItem, so
 * rule-driven title suffixes, price adjustments and description pictures are applied before
 * TPublishCheck::Check judges it. An empty Refusal demands no findings. Otherwise there must be
 * exactly one finding, whose reason contains the Refusal text. Most cases sit exactly at a limit
 * or one step past it.
 */
#include <gtest/gtest.h>

#include "PublishFixture.h"
#include "core/CommonFuncs.h"
#include "export/ItemData.h"
#include "publish/PublishCheck.h"

using namespace vistrel;

namespace {

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The description-picture rows of the item under test, as a case records them.
std::vector<TDescImgRow> gDescRows;

struct TLimitCase {
  const char* Name;
  std::function<void(TItemData&, TPublishRules&, test::TExportStore&)> Change;
  const char* Refusal;  // a piece of the reason; "" when the item passes
};

// An item on each side of each limit: counted as the platform counts, after the rules.
class LimitsTest : public ::testing::TestWithParam<TLimitCase> {
 protected:
  // A main picture file of `bytes` in the picture folder.
  void MainPicture(TItemData& item, const std::string& bytes) {
    auto img = std::make_unique<TItemImg>();
    // Pictures are named by index, so the base item's only picture is m0, the file that the
    // replacing cases below overwrite.
    img->FileName = "m" + std::to_string(item.item_imgs.size());
    test::WriteFile(Store.ItemPictures() / (img->FileName + ".tbi"), bytes);
    item.item_imgs.push_back(std::move(img));
  }

  test::TExportStore Store;
};

TEST_P(LimitsTest, IsCheckedBeforeAnythingIsSent) {
  TPublishRules rules;
  // Clearing every filter option leaves only the options a case sets itself.
  rules.Rules.SetFilerOption(tFilerOptions{});
  rules.ItemPicturePath = WithTrailingSeparator(Store.ItemPictures().string());
  rules.DescPicturePath = WithTrailingSeparator(Store.DescPictures().string());
  rules.CdnDomain = "taobaocdn.com";
  TItemData item;
  item.num_iid = "700";
  item.title = "连衣裙";
  item.cid = 50010850;
  item.price = TCurrency::FromDouble(12.5);
  item.description = "<p>说明</p>";
  MainPicture(item, test::JpegBytes());
  // gDescRows is global because the Change lambdas capture nothing and their signature has no slot
  // for description rows. It is cleared here so rows never carry over between cases.
  gDescRows.clear();
  GetParam().Change(item, rules, Store);

  TPreparedItem prep;
  std::string error;
  ASSERT_TRUE(PrepareItem(item, gDescRows, rules, prep, &error)) << error;
  const auto findings = TPublishCheck::Check(prep);
  const std::string refusal = GetParam().Refusal;
  if (refusal.empty()) {
    // gtest builds this message only when the expectation fails, and then findings has at least
    // one entry.
    EXPECT_TRUE(findings.empty()) << findings.front().Text();
    return;
  }
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].Reason.find(refusal), std::string::npos) << findings[0].Reason;
  // The finding's text must name the item by its id.
  EXPECT_NE(findings[0].Text().find("宝贝 700（"), std::string::npos) << findings[0].Text();
}

using Item = TItemData;
using Rules = TPublishRules;
using Fixture = test::TExportStore;

// Each case's Name becomes the test name. By the expected reasons, the title count weighs each of
// these Chinese characters as two and the ASCII letter as one: 30 of them count 60 and pass, and
// adding "A" gives 61.
INSTANTIATE_TEST_SUITE_P(
    Limits, LimitsTest,
    ::testing::Values(
        TLimitCase{"TitleOf60", [](Item& i, Rules&, Fixture&) { i.title = Repeat("裙", 30); }, ""},
        TLimitCase{"TitleOf61",
                   [](Item& i, Rules&, Fixture&) { i.title = Repeat("裙", 30) + "A"; }, "标题长 61"},
        TLimitCase{"TitleLongOnlyAfterTheSuffix",
                   [](Item& i, Rules& r, Fixture&) {
                     // 29 characters count 58 and pass alone. The suffix rule adds two more
                     // characters, 4 more, and gives 62, so the limit is applied after the rules.
                     i.title = Repeat("裙", 29);
                     r.Rules.SetFilerOption({foEndTitleAdd});
                     r.Rules.EndTitleAdd = "包邮";
                   },
                   "标题长 62"},
        TLimitCase{"DescOf25000Characters",
                   [](Item& i, Rules&, Fixture&) { i.description = Repeat("字", 25000); }, ""},
        TLimitCase{"DescOf25001Characters",
                   [](Item& i, Rules&, Fixture&) { i.description = Repeat("字", 25001); },
                   "描述长 25001"},
        TLimitCase{"LowestPrice",
                   [](Item& i, Rules&, Fixture&) { i.price = TCurrency{100}; }, ""},
        TLimitCase{"PriceBelowACent",
                   [](Item& i, Rules&, Fixture&) { i.price = TCurrency{99}; }, "价格 0.0099"},
        TLimitCase{"HighestPrice",
                   [](Item& i, Rules&, Fixture&) { i.price = TCurrency{100'000'000LL * 10'000}; },
                   ""},
        TLimitCase{"PriceOverTheTopOnlyAfterTheAdjustment",
                   [](Item& i, Rules& r, Fixture&) {
                     // 99,999,999 is under the top, and the adjustment of 2 brings it to
                     // 100,000,001. TCurrency counts ten-thousandths, as the price cases show: 100
                     // units are 0.01 and 99 are 0.0099.
                     i.price = TCurrency{99'999'999LL * 10'000};
                     r.Rules.SetFilerOption({foAdjustPrice});
                     r.Rules.AdjustPriceCount = TCurrency::FromDouble(2);
                   },
                   "价格 100000001"},
        TLimitCase{"FiveMainPictures",
                   [](Item& i, Rules&, Fixture& f) {
                     // Four extra entries on top of the base picture make five. All reuse m0, so
                     // each points at the same valid file.
                     for (int n = 0; n < 4; ++n) {
                       auto img = std::make_unique<TItemImg>();
                       img->FileName = "m0";
                       i.item_imgs.push_back(std::move(img));
                     }
                     (void)f;
                   },
                   ""},
        TLimitCase{"SixMainPictures",
                   [](Item& i, Rules&, Fixture&) {
                     // Five extra entries give six pictures, one over the limit.
                     for (int n = 0; n < 5; ++n) {
                       auto img = std::make_unique<TItemImg>();
                       img->FileName = "m0";
                       i.item_imgs.push_back(std::move(img));
                     }
                   },
                   "6 张主图"},
        TLimitCase{"NoCategory", [](Item& i, Rules&, Fixture&) { i.cid = 0; }, "没有类目"},
        TLimitCase{"PictureOf3MB",
                   [](Item& i, Rules&, Fixture& f) {
                     // Replaces the base picture with exactly 3 MiB (3,145,728 bytes), which still
                     // passes. The next case adds one byte.
                     test::WriteFile(f.ItemPictures() / "m0.tbi", test::JpegBytes(3 * 1024 * 1024));
                     (void)i;
                   },
                   ""},
        TLimitCase{"PictureOverThe3MB",
                   [](Item&, Rules&, Fixture& f) {
                     test::WriteFile(f.ItemPictures() / "m0.tbi", test::JpegBytes(3 * 1024 * 1024 + 1));
                   },
                   "超过3M"},
        TLimitCase{"PngPicture",
                   [](Item&, Rules&, Fixture& f) {
                     test::WriteFile(f.ItemPictures() / "m0.tbi", test::PngBytes());
                   },
                   ""},
        TLimitCase{"BitmapPicture",
                   [](Item&, Rules&, Fixture& f) {
                     // A 62-byte file whose header matches none of the accepted kinds.
                     test::WriteFile(f.ItemPictures() / "m0.tbi", "BM" + std::string(60, '\0'));
                   },
                   "不是JPEG、PNG或GIF"},
        TLimitCase{"DescriptionPictureOverThe3MB",
                   [](Item& i, Rules& r, Fixture& f) {
                     // The row added below ties the img URL to the 4 MiB big.jpg in the
                     // description folder, so the size limit is expected to reach description
                     // pictures as well.
                     r.Rules.SetFilerOption({foLoadDecsImag});
                     i.description = "<img src=\"http://img01.taobaocdn.com/big.jpg\">";
                     test::WriteFile(f.DescPictures() / "big.jpg", test::JpegBytes(4 * 1024 * 1024));
                     gDescRows.push_back({"http://img01.taobaocdn.com/big.jpg", "big.jpg"});
                   },
                   "超过3M"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
