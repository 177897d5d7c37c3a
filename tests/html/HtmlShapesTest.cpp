// Every shape of tests/html/HtmlShapes through the parser, the writer and the picture list: the
// cost of a shaped text stays within a constant of a flat text of the same size, grows in step
// with the size, and a text past the limits is refused at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "HtmlShapes.h"
#include "html/DescImageList.h"
#include "html/DxHtmlParser.h"
#include "html/HtmlDocument.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

constexpr size_t kMiB = 1 << 20;

void ReadAndWrite(const std::string& text) {
  TDxHtmlParser parser;
  parser.SetHTML(text);
  std::string html = parser.GetHtml();
  std::vector<std::string> pictures;
  GetDescImageList(parser, pictures);
  std::string words = parser.Body().InnerText();
  if (html.size() + words.size() + pictures.size() == 1) std::abort();  // keep the work
}

class HtmlShapes : public testing::TestWithParam<THtmlShape> {};

TEST_P(HtmlShapes, CostLikeAFlatTextOfTheSameSize) {
  ExpectCostLikeFlat(GetParam(), [](const std::string& text, bool) { ReadAndWrite(text); });
}

INSTANTIATE_TEST_SUITE_P(Shapes, HtmlShapes, testing::ValuesIn(HarmfulShapes()), ShapeTestName);

// Depths from a thousand to a million: up to the limit read whole, past it refused after
// reading no further than the limit, in time and memory that do not grow with the depth.
TEST(HtmlDepths, RefusedPastTheLimitAtTheCostOfTheLimit) {
  const TWorkCost atLimit = CheapestOf(2, [] {
    TDxHtmlParser parser;
    if (!parser.SetHTML(MakeDeepLink(html::THtmlLimits::kMaxDepth - 1))) std::abort();
  });
  ASSERT_TRUE(atLimit.Ran);
  for (int depth : {500, 1000, 10000, 100000, 1000000}) {
    const std::string text = MakeDeepLink(depth);
    const TWorkCost cost = CheapestOf(2, [&] {
      TDxHtmlParser parser;
      const bool read = parser.SetHTML(text);
      if (read != (depth <= html::THtmlLimits::kMaxDepth)) std::abort();
      if (!read && parser.LastError() != "HTML 的嵌套超过 512 层") std::abort();
    });
    ASSERT_TRUE(cost.Ran) << depth << ": read or refused the wrong way";
    // The text itself is still looked through once for its end tags: a few milliseconds a MB.
    EXPECT_LE(cost.CpuSeconds, 3 * atLimit.CpuSeconds + 0.02 * (text.size() / kMiB + 1)) << depth;
    // Memory: the copies of the text the parser reads from (ours without the document's end
    // tags, libxml2's own buffer), about four of them at most; nothing for the depth.
    EXPECT_LT(cost.PeakKiB, static_cast<long>(5 * text.size() / 1024) + (4 << 10)) << depth;
  }
}

// More elements than the limit, or more bytes, are refused; up to it they are read.
TEST(HtmlSizes, NodesAndBytesPastTheLimitsAreRefused) {
  auto breaks = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "<br>";
    return text;
  };
  TDxHtmlParser parser;
  EXPECT_TRUE(parser.SetHTML(breaks(html::THtmlLimits::kMaxNodes)));
  EXPECT_FALSE(parser.SetHTML(breaks(html::THtmlLimits::kMaxNodes + 1)));
  EXPECT_EQ(parser.LastError(), "HTML 的元素超过 500000 个");
  std::string comments;
  for (int i = 0; i <= html::THtmlLimits::kMaxNodes; ++i) comments += "<!---->";
  EXPECT_FALSE(parser.SetHTML(comments));

  std::string text(html::THtmlLimits::kMaxBytes, 'x');
  EXPECT_TRUE(parser.SetHTML(text));
  text += 'x';
  EXPECT_FALSE(parser.SetHTML(text));
  EXPECT_EQ(parser.LastError(), "HTML 超过 16 MB（16777217 字节）");
  EXPECT_EQ(parser.GetHtml(), "");
}

}  // namespace
