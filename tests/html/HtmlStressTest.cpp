/*
 * Stress tests of TDxHtmlParser on text from MessyHtml. A 1 MiB pseudo-random malformed page must
 * load, keep its links and its last piece, and render to a fixed point. Nesting at
 * THtmlLimits::kMaxDepth is read whole and can be edited. Deeper nesting is refused with its
 * reason and leaves nothing behind, for later loads or for a refused SetInnerHTML. Parsers on four
 * threads must each match one parser run on the main thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "MessyHtml.h"
#include "html/DxHtmlParser.h"
#include "html/HtmlDocument.h"

using namespace vistrel;

namespace {

TEST(HtmlStress, LargeMessyPage) {
  // Seed 42 fixes the generator's sequence, so the page is the same on every run with a given
  // standard library.
  const std::string page = test::MakeMessyHtml(1 << 20, 42);
  TDxHtmlParser parser;
  parser.SetHTML(page);
  std::string html = parser.GetHtml();
  int links = parser.WebElements().GetCollection("a")->ElementCount();
  EXPECT_GT(links, 100);
  EXPECT_GT(html.size(), page.size() / 2);
  // The last piece of the page is still there: nothing after a stray end tag was dropped.
  EXPECT_NE(html.find("段落文字"), std::string::npos);

  TDxHtmlParser again;
  again.SetHTML(html);
  EXPECT_EQ(again.GetHtml(), html);
  // Reading the rendering again must find the same number of links, with the tag asked for in
  // upper case.
  EXPECT_EQ(again.WebElements().GetCollection("A")->ElementCount(), links);
}

TEST(HtmlStress, NestingUpToTheLimitIsReadWhole) {
  const int depth = html::THtmlLimits::kMaxDepth;
  TDxHtmlParser parser;
  ASSERT_TRUE(parser.SetHTML(test::MakeDeepHtml(depth))) << parser.LastError();
  std::string html = parser.GetHtml();
  // MakeDeepHtml's text is already in written form, so the rendering must equal it byte for byte.
  EXPECT_EQ(html, test::MakeDeepHtml(depth));
  auto* spans = parser.WebElements().GetCollection("span");
  // Even levels are divs and odd levels spans, so an even depth has depth/2 spans. The last span
  // in document order is the innermost one, holding the text.
  ASSERT_EQ(spans->ElementCount(), depth / 2);
  TDxWebElement deepest = spans->GetElementByIndex(depth / 2 - 1);
  EXPECT_EQ(deepest.InnerText(), "深处的文字");
  EXPECT_EQ(parser.Body().InnerText(), "深处的文字after");

  // Replacing and removing deep subtrees works without recursion too.
  TDxWebElement top = parser.WebElements().GetCollection("div")->GetElementByIndex(0);
  ASSERT_TRUE(top.SetInnerHTML(test::MakeDeepHtml(depth)));
  // Remove(false), as expected here, drops the div but leaves its new children in its place. The
  // result is the inserted deep text, ending in its own paragraph, followed by the document's
  // original paragraph.
  ASSERT_TRUE(top.Remove(false));
  EXPECT_EQ(parser.GetHtml(), test::MakeDeepHtml(depth) + "<p>after</p>");
}

TEST(HtmlStress, NestingPastTheLimitIsRefusedWithItsReason) {
  // One level past the limit and a million levels must fail in the same way, with the same
  // message.
  for (int depth : {html::THtmlLimits::kMaxDepth + 1, 1000000}) {
    TDxHtmlParser parser;
    EXPECT_FALSE(parser.SetHTML(test::MakeDeepHtml(depth))) << depth;
    EXPECT_EQ(parser.LastError(), "HTML 的嵌套超过 512 层");
    EXPECT_EQ(parser.GetHtml(), "");
    EXPECT_EQ(parser.WebElements().GetCollection("span")->ElementCount(), 0);
    // A later text that keeps to the limits loads as ever.
    EXPECT_TRUE(parser.SetHTML("<p>x</p>"));
    EXPECT_EQ(parser.LastError(), "");
    EXPECT_EQ(parser.GetHtml(), "<p>x</p>");
  }
  // A fragment is held to the same limits, and a refused one changes nothing.
  TDxHtmlParser parser;
  ASSERT_TRUE(parser.SetHTML("<div>kept</div>"));
  TDxWebElement div = parser.WebElements().GetCollection("div")->GetElementByIndex(0);
  EXPECT_FALSE(div.SetInnerHTML(test::MakeDeepHtml(html::THtmlLimits::kMaxDepth + 1)));
  EXPECT_EQ(parser.GetHtml(), "<div>kept</div>");
}

TEST(HtmlStress, SeparateParsersOnSeparateThreads) {
  const std::string page = test::MakeMessyHtml(200 << 10, 7);
  TDxHtmlParser reference;
  reference.SetHTML(page);
  const std::string expected = reference.GetHtml();
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back([&page, &result] {
      TDxHtmlParser parser;
      parser.SetHTML(page);
      result = parser.GetHtml();
    });
  for (auto& t : threads) t.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
