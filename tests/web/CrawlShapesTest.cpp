// Pages shaped to hurt, through the crawler: the cost of a shaped page stays within a constant
// of a flat page of the same size, grows in step with the size, and a 1 MB page never takes
// 64 MB; a page past the limits is refused with its reason.
#include <gtest/gtest.h>

#include "html/HtmlShapes.h"
#include "web/ItemWeb.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// Refusing is the answer only for a page past the limits.
void Crawl(const std::string& page, bool mayRefuse = false) {
  TItemWeb web;
  tItemUrlList items;
  if (web.GetItemOfRes(page, items) < 0 && !mayRefuse) std::abort();
}

class CrawlShapes : public testing::TestWithParam<THtmlShape> {};

TEST_P(CrawlShapes, CostLikeAFlatPageOfTheSameSize) { ExpectCostLikeFlat(GetParam(), Crawl); }

INSTANTIATE_TEST_SUITE_P(Shapes, CrawlShapes, testing::ValuesIn(HarmfulShapes()), ShapeTestName);

// Links inside one another: each keeps its own text (cut at 256 bytes), found in one walk.
TEST(CrawlShapesText, NestedLinksKeepTheirOwnTextsCut) {
  TItemWeb web;
  tItemUrlList items;
  const int added = web.GetItemOfRes(MakeShape(THtmlShape::NestedLinks, 64 << 10), items);
  ASSERT_EQ(added, items.Count());
  ASSERT_GT(items.Count(), 100);
  EXPECT_EQ(items[items.Count() - 1].Text, "宝贝" + std::to_string(items.Count() - 1));
  EXPECT_LE(items[0].Text.size(), TItemWeb::kMaxLinkTextBytes);
  EXPECT_EQ(items[0].Text.rfind("宝贝0 宝贝1 宝贝2", 0), 0u) << items[0].Text;
}

// Past the nesting limit a page is refused, the list stays as it was, and the reason says why.
TEST(CrawlShapesText, APageTooDeepIsRefusedWithItsReason) {
  for (int depth : {1000, 1000000}) {
    TItemWeb web;
    tItemUrlList items;
    items.MyAdd({"1", "kept"});
    const TWorkCost cost = MeasureInChild([&] {
      if (web.GetItemOfRes(MakeDeepLink(depth), items) != -1) std::abort();
    });
    EXPECT_TRUE(cost.Ran) << depth;
    EXPECT_EQ(web.GetItemOfRes(MakeDeepLink(depth), items), -1);
    EXPECT_EQ(web.LastError(), "页面被拒绝：HTML 的嵌套超过 512 层");
    EXPECT_EQ(items.Count(), 1);
  }
}

}  // namespace
