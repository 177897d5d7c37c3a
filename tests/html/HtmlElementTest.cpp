/*
 * Exercises TDxWebElement on documents loaded into a TDxHtmlParser. It covers reading and writing
 * attributes, an empty element, inner HTML and text, replacing content, walking up parents,
 * removing elements, and checking that collections follow the tree as it changes.
 */
#include <gtest/gtest.h>

#include "html/DxHtmlParser.h"

using namespace vistrel;

namespace {

class HtmlElement : public ::testing::Test {
 protected:
  // Takes the first element of the tag's document-wide collection, as it stands when called.
  TDxWebElement First(const char* tag) {
    return parser.WebElements().GetCollection(tag)->GetElementByIndex(0);
  }
  TDxHtmlParser parser;
};

TEST_F(HtmlElement, AttributesReadAndWrite) {
  parser.SetHTML("<a HREF=\"item.htm?id=1&amp;x=2\" name>link</a>");
  TDxWebElement a = First("a");
  EXPECT_EQ(a.TagName(), "A");
  EXPECT_TRUE(a.IsTag("a"));
  // Attribute names match without regard to case, and entities are decoded on reading.
  EXPECT_EQ(a.GetAttribute("href"), "item.htm?id=1&x=2");
  EXPECT_EQ(a.GetAttribute("Href"), "item.htm?id=1&x=2");
  EXPECT_EQ(a.GetAttribute("title"), "");
  EXPECT_FALSE(a.HasAttribute("title"));

  EXPECT_TRUE(a.SetAttribute("Title", "标题 \"引号\""));
  EXPECT_TRUE(a.SetAttribute("href", "http://x/ww.php?touid=新&uid=1"));
  EXPECT_EQ(a.GetAttribute("title"), "标题 \"引号\"");
  EXPECT_TRUE(a.RemoveAttribute("NAME"));
  EXPECT_FALSE(a.RemoveAttribute("name"));
  // When serialised, names are lower case, values are double-quoted, a quote becomes &quot;, and
  // the removed valueless attribute is gone.
  EXPECT_EQ(parser.GetHtml(),
            "<a href=\"http://x/ww.php?touid=新&uid=1\" title=\"标题 &quot;引号&quot;\">link</a>");
}

// A default-built element is empty: reads give empty answers, and every change returns false.
TEST_F(HtmlElement, NoneAnswersEmptyAndChangesNothing) {
  TDxWebElement none;
  EXPECT_TRUE(none.IsNone());
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_EQ(none.TagName(), "");
  EXPECT_EQ(none.GetAttribute("href"), "");
  EXPECT_FALSE(none.SetAttribute("href", "x"));
  EXPECT_EQ(none.InnerHTML(), "");
  EXPECT_EQ(none.InnerText(), "");
  EXPECT_FALSE(none.SetInnerHTML("<b>x</b>"));
  EXPECT_TRUE(none.Parent().IsNone());
  EXPECT_FALSE(none.Remove(true));
  EXPECT_EQ(none.GetElementsByTagName("a").ElementCount(), 0);
}

TEST_F(HtmlElement, InnerHtmlAndText) {
  parser.SetHTML(
      "<div id=d>\n  新款 <b>连衣裙</b>\t&amp; <script>var x = '<b>';</script>"
      "<br>第二行 &nbsp;<img src=a.jpg></div>");
  TDxWebElement div = First("div");
  EXPECT_EQ(div.InnerHTML(),
            "\n  新款 <b>连衣裙</b>\t&amp; <script>var x = '<b>';</script><br>第二行 &nbsp;"
            "<img src=\"a.jpg\">");
  // Leading whitespace is dropped, the tab folds to a space, the script's text is left out, br
  // gives a newline, and &nbsp; becomes U+00A0, which is the bytes C2 A0 in UTF-8.
  EXPECT_EQ(div.InnerText(), "新款 连衣裙 &\n第二行 \xC2\xA0");
  EXPECT_EQ(First("img").OuterHTML(), "<img src=\"a.jpg\">");
  EXPECT_EQ(First("b").OuterHTML(), "<b>连衣裙</b>");
}

TEST_F(HtmlElement, SetInnerHtmlReplacesTheContent) {
  parser.SetHTML("<p id=p><a href=1>old</a></p><img src=x>");
  TDxWebElement old = First("a");
  // The fragment is parsed with the last a closed, and the document collections then list the new
  // links.
  ASSERT_TRUE(First("p").SetInnerHTML("新 <a href=2>one</a><a href=3>two"));
  EXPECT_EQ(parser.GetHtml(),
            "<p id=\"p\">新 <a href=\"2\">one</a><a href=\"3\">two</a></p>"
            "<img src=\"x\">");
  auto* links = parser.WebElements().GetCollection("a");
  ASSERT_EQ(links->ElementCount(), 2);
  EXPECT_EQ(links->GetElementByIndex(1).Parent().TagName(), "P");
  // A void element and the root refuse new content.
  EXPECT_FALSE(First("img").SetInnerHTML("x"));
  EXPECT_FALSE(First("html").SetInnerHTML("x"));
  // The replaced element is out of the tree but still safe to read.
  EXPECT_EQ(old.GetAttribute("href"), "1");
  EXPECT_TRUE(old.Parent().IsNone());
}

TEST_F(HtmlElement, ParentUpToTheHtmlElement) {
  parser.SetHTML("<table><tr><td><img src=x></td></tr></table>");
  TDxWebElement img = First("img");
  std::string chain;
  // The loop stops when Parent() gives an empty element, which converts to false; the parser
  // supplied the BODY and HTML wrappers.
  for (TDxWebElement e = img; e; e = e.Parent()) chain += e.TagName() + "/";
  EXPECT_EQ(chain, "IMG/TD/TR/TABLE/BODY/HTML/");
}

struct TRemoveCase {
  const char* name;
  const char* tag;
  bool withDescendants;
  bool removed;
  const char* after;
};

// gtest prints a parameter through this, so failures show the case name.
void PrintTo(const TRemoveCase& c, std::ostream* os) { *os << c.name; }

class HtmlRemove : public ::testing::TestWithParam<TRemoveCase> {};

TEST_P(HtmlRemove, TakesTheElementOut) {
  const auto& c = GetParam();
  TDxHtmlParser parser;
  parser.SetHTML("<p>a <a href=1>link <img src=x> text</a> b</p>");
  TDxWebElement e = parser.WebElements().GetCollection(c.tag)->GetElementByIndex(0);
  // Removing with descendants drops the subtree; without them, the children take the element's
  // place. Removing the paragraph leaves nothing, and body and html are refused.
  EXPECT_EQ(e.Remove(c.withDescendants), c.removed);
  EXPECT_EQ(parser.GetHtml(), c.after);
  if (c.removed) {
    EXPECT_FALSE(e.Remove(true));  // already out
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlRemove,
    ::testing::Values(TRemoveCase{"WithDescendants", "a", true, true, "<p>a  b</p>"},
                      TRemoveCase{"KeepingChildren", "a", false, true,
                                  "<p>a link <img src=\"x\"> text b</p>"},
                      TRemoveCase{"Container", "p", true, true, ""},
                      TRemoveCase{"BodyNever", "body", true, false,
                                  "<p>a <a href=\"1\">link <img src=\"x\"> text</a> b</p>"},
                      TRemoveCase{"HtmlNever", "html", false, false,
                                  "<p>a <a href=\"1\">link <img src=\"x\"> text</a> b</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HtmlElement, ViewsFollowRemovals) {
  parser.SetHTML("<div><a href=1>1</a><a href=2><img src=a></a></div><a href=3>3</a>");
  auto* links = parser.WebElements().GetCollection("a");
  // The collection is a live view: after the second link is removed, index 1 is the href=3 link.
  ASSERT_EQ(links->ElementCount(), 3);
  TDxWebElement second = links->GetElementByIndex(1);
  ASSERT_TRUE(second.Remove(false));
  EXPECT_EQ(links->ElementCount(), 2);
  EXPECT_EQ(links->GetElementByIndex(1).GetAttribute("href"), "3");
  EXPECT_EQ(parser.WebElements().GetCollection("img")->ElementCount(), 1);
  // A removed element still answers for itself.
  EXPECT_EQ(second.GetAttribute("href"), "2");
  EXPECT_EQ(second.InnerHTML(), "");
}

TEST_F(HtmlElement, CollectionsWithinAnElement) {
  parser.SetHTML("<a href=0></a><div><a href=1></a><p><a href=2></a></p></div><a href=3></a>");
  TDxWebElement div = First("div");
  TDxWebElementCollection inside = div.GetElementsByTagName("A");
  ASSERT_EQ(inside.ElementCount(), 2);
  EXPECT_EQ(inside.GetElementByIndex(0).GetAttribute("href"), "1");
  EXPECT_EQ(inside.GetElementByIndex(1).GetAttribute("href"), "2");
  // An empty tag name matches every descendant, and the search is case-blind, as "A" found two
  // links.
  EXPECT_EQ(div.GetElementsByTagName("").ElementCount(), 3);  // a, p, a
  EXPECT_EQ(inside.GetCollection("a")->ElementCount(), 2);
  inside.GetElementByIndex(0).Remove(true);
  // A collection from an element also drops removed elements.
  EXPECT_EQ(inside.ElementCount(), 1);
}

}  // namespace
