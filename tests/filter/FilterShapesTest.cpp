// Descriptions shaped to hurt, through the filter chain with every HTML step on: the cost of a
// shaped description stays within a constant of a flat one of the same size and grows in step
// with the size; a description past the limits fails with its reason.
#include <gtest/gtest.h>

#include "filter/FilerDescCls.h"
#include "html/HtmlShapes.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// Every HTML step, each in the variant that walks most: links unwrapped rather than dropped.
// Failing is the answer only for a description past the limits.
void Filter(const std::string& desc, bool mayFail = false) {
  TFilerDescCls rules;
  rules.SetNick("我的店");
  tFilerOptions flags;
  for (auto f : {foMapFiler, foFuwuServerFiler, foChgWangWang, foDelItemLinkOnly}) flags.Include(f);
  std::string result, error;
  if (!rules.DoFiler(desc, flags, result, &error)) {
    if (mayFail) return;
    std::abort();
  }
  if (TFilerDescCls::DelImgLink(result, "http://img.taobaocdn.com/bao/1.jpg").empty() &&
      !result.empty())
    std::abort();
}

class FilterShapes : public testing::TestWithParam<THtmlShape> {};

TEST_P(FilterShapes, CostLikeAFlatDescriptionOfTheSameSize) {
  ExpectCostLikeFlat(GetParam(), Filter);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FilterShapes, testing::ValuesIn(HarmfulShapes()), ShapeTestName);

// Contact buttons inside one another: each gets the nick, its icon too; the maps go.
TEST(FilterShapesResult, NestedContactButtonsAreAllChanged) {
  TFilerDescCls rules;
  rules.SetNick("N");
  tFilerOptions flags;
  flags.Include(foChgWangWang);
  flags.Include(foMapFiler);
  std::string result;
  ASSERT_TRUE(rules.DoFiler(MakeShape(THtmlShape::NestedContacts, 32 << 10), flags, result));
  EXPECT_EQ(result.find("touid=shop"), std::string::npos);
  EXPECT_EQ(result.find("uid=shop"), std::string::npos);
  EXPECT_NE(result.find("touid=N"), std::string::npos);
  EXPECT_EQ(result.find("<map"), std::string::npos);
}

TEST(FilterShapesResult, ADescriptionTooDeepFailsWithItsReason) {
  TFilerDescCls rules;
  std::string result = "before", error;
  EXPECT_FALSE(rules.DoFiler(MakeDeepLink(100000), tFilerOptions::Default(), result, &error));
  EXPECT_EQ(error, "描述被拒绝：HTML 的嵌套超过 512 层");
  EXPECT_EQ(result, "before");
  const std::string deep = MakeDeepLink(600);
  EXPECT_EQ(TFilerDescCls::DelImgLink(deep, "x"), deep);
}

}  // namespace
