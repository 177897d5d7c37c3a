/*
 * Checks TDxHtmlParser's load-and-write path and its element views. A parameterised suite passes
 * each case through SetHTML and GetHtml and expects a given rendering, which must also read back
 * unchanged. The other tests cover the WebElements view: it holds no collection before the first
 * load; an absent tag gives an empty collection, not a null one; tag and attribute lookup ignore
 * case and keep document order; one sub-view object is reused by every GetCollection call; an
 * identical second load keeps edits; and views from an earlier load read empty. The last test
 * checks that a meta charset does not change how UTF-8 is read.
 */
#include <gtest/gtest.h>

#include "html/DxHtmlParser.h"

using namespace vistrel;

namespace {

// One round-trip case. `name` becomes the test's name and its printed form, `in` is loaded, and
// `out` is the exact rendering expected from GetHtml.
struct TRoundTrip {
  const char* name;
  std::string in;
  std::string out;  // what the document writes back
};

// gtest finds this overload by argument-dependent lookup. A failure then names the case instead of
// dumping the bytes of both strings.
void PrintTo(const TRoundTrip& c, std::ostream* os) { *os << c.name; }

class HtmlRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(HtmlRoundTrip, WritesTheBodyBack) {
  const auto& c = GetParam();
  TDxHtmlParser parser;
  parser.SetHTML(c.in);
  std::string html = parser.GetHtml();
  EXPECT_EQ(html, c.out);
  // The rendering is a fixed point: loading it again gives the same text.
  TDxHtmlParser again;
  again.SetHTML(html);
  EXPECT_EQ(again.GetHtml(), html);
}

// The lambda turns each case's `name` into the instance name, so names must be unique and made of
// letters, digits and underscores. The expected renderings lower-case tags and attribute names and
// quote attribute values. They close unclosed elements, drop end tags that match nothing and drop
// the html, head and body wrappers. They write named and numeric references as characters, except
// &amp;, &lt;, &gt; and &nbsp;. They leave script, style and comment bodies untouched and escape
// end-tag-like text inside a textarea.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlRoundTrip,
    ::testing::Values(
        TRoundTrip{"ChineseText", "宝贝描述：<b>纯棉</b> T恤 ", "宝贝描述：<b>纯棉</b> T恤 "},
        TRoundTrip{"BlanksBetweenTags", " <div> </div>\n<table> <tr> <td>1</td> </tr></table> ",
                   " <div> </div>\n<table> <tr> <td>1</td> </tr></table> "},
        TRoundTrip{"UpperCaseTags", "<P ALIGN=center>X</P><IMG SRC=\"a.jpg\"><BR/>",
                   "<p align=\"center\">X</p><img src=\"a.jpg\"><br>"},
        TRoundTrip{"UnclosedTags", "<p>a<b>b", "<p>a<b>b</b></p>"},
        TRoundTrip{"StrayEndTags", "</div>x</td></span>y", "xy"},
        TRoundTrip{"Entities", "a &amp; b &lt;c&gt; &nbsp;&copy;&#x4E2D;&#25991;",
                   "a &amp; b &lt;c&gt; &nbsp;©中文"},
        TRoundTrip{"AmpersandsInAddresses",
                   "<a href=\"x.htm?a=1&b=2\">1</a><a href=\"x.htm?a=1&amp;b=2\">2</a>"
                   "<a href='y?q=&amp;lt;'>3</a>",
                   "<a href=\"x.htm?a=1&b=2\">1</a><a href=\"x.htm?a=1&b=2\">2</a>"
                   "<a href=\"y?q=&amp;lt;\">3</a>"},
        TRoundTrip{"QuotesInAttributes", "<img alt='say \"hi\"' title=\"it's\">",
                   "<img alt=\"say &quot;hi&quot;\" title=\"it's\">"},
        TRoundTrip{"ScriptStyleComment",
                   "<script>if (a<b && c>d) x=\"</p>\";</script><!-- note --><style>p>b{}</style>",
                   "<script>if (a<b && c>d) x=\"</p>\";</script><!-- note --><style>p>b{}</style>"},
        TRoundTrip{"WholePageGoesIntoTheBody",
                   "<!DOCTYPE html><html><head><meta charset=gbk><title>标题</title></head>"
                   "<body class=x><p>中文 text</p></body></html>",
                   "<meta charset=\"gbk\"><title>标题</title><p>中文 text</p>"},
        TRoundTrip{"TextAfterTheDocumentEnd", "<p>x</p></body></html><p>after</p></BODY >tail",
                   "<p>x</p><p>after</p>tail"},
        TRoundTrip{"EndTagsInScriptsAndComments",
                   "<script>document.write('</body>')</script><!-- </html> -->x",
                   "<script>document.write('</body>')</script><!-- </html> -->x"},
        TRoundTrip{
            "EndTagsInAttributeValues",
            "<img alt=\"a</body>b\" title='</html>'><a href=x title = \"</BODY>\">y</a>z",
            "<img alt=\"a</body>b\" title=\"</html>\"><a href=\"x\" title=\"</BODY>\">y</a>z"},
        TRoundTrip{"EndTagsInATextarea",
                   "<textarea name=t>x</body>y</HTML >z</textarea>after</body>",
                   "<textarea name=\"t\">x&lt;/body&gt;y&lt;/HTML &gt;z</textarea>after"},
        TRoundTrip{"BrokenUtf8", "bad \xFF\xFE bytes 中文 \xE4\xB8 \xED\xA0\x80 \xF0\x9F\x98\x80",
                   "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes 中文 \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD"
                   "\xEF\xBF\xBD \xF0\x9F\x98\x80"},
        TRoundTrip{"NulByte", std::string("a\0b", 3), "ab"}, TRoundTrip{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Before any SetHTML call, every query on the root view comes back empty: no collection, a null
// GetCollection, a count of zero, a None element, an empty rendering and a None body.
TEST(HtmlParser, ViewHoldsNoCollectionBeforeTheFirstLoad) {
  TDxHtmlParser parser;
  EXPECT_FALSE(parser.WebElements().HasCollection());
  EXPECT_EQ(parser.WebElements().GetCollection("a"), nullptr);
  EXPECT_EQ(parser.WebElements().ElementCount(), 0);
  EXPECT_TRUE(parser.WebElements().GetElementByIndex(0).IsNone());
  EXPECT_EQ(parser.GetHtml(), "");
  EXPECT_TRUE(parser.Body().IsNone());

  // Even empty text is a load: the view then has an (empty) collection.
  parser.SetHTML("");
  ASSERT_NE(parser.WebElements().GetCollection("a"), nullptr);
  EXPECT_EQ(parser.WebElements().GetCollection("a")->ElementCount(), 0);
}

// A tag that appears nowhere still gives a non-null view with HasCollection true. Callers can use
// the pointer without a null check and get zero elements and None.
TEST(HtmlParser, MissingTagGivesAnEmptyViewNotNone) {
  TDxHtmlParser parser;
  parser.SetHTML("<p>no tables here</p>");
  TDxWebElementCollection* tables = parser.WebElements().GetCollection("table");
  ASSERT_NE(tables, nullptr);
  EXPECT_TRUE(tables->HasCollection());
  EXPECT_EQ(tables->ElementCount(), 0);
  EXPECT_TRUE(tables->GetElementByIndex(0).IsNone());
}

// The four links sit at different depths (top level, in a div, in a span in that div, after an
// img). Index i must find href i+1, so the view lists elements in document order however deep they
// are. Attribute names also ignore case: "HREF" finds href.
TEST(HtmlParser, CollectionsByTagIgnoreCaseAndKeepDocumentOrder) {
  TDxHtmlParser parser;
  parser.SetHTML(
      "<A href=1>one</A><div><a href=2>two</a><span><a href=3>three</a></span></div>"
      "<img src=x><a href=4>four</a>");
  auto* links = parser.WebElements().GetCollection("a");
  ASSERT_EQ(links->ElementCount(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(links->GetElementByIndex(i).GetAttribute("HREF"), std::to_string(i + 1));
  EXPECT_TRUE(links->GetElementByIndex(4).IsNone());
  // Indices past either end, 4 and -1, give None rather than failing.
  EXPECT_TRUE(links->GetElementByIndex(-1).IsNone());

  // A view of one tag has nothing of another tag.
  EXPECT_EQ(links->GetCollection("img")->ElementCount(), 0);
  // Asking the links view for its own tag again, in upper case, keeps all four.
  EXPECT_EQ(links->GetCollection("A")->ElementCount(), 4);
  // The root view still finds the single img, so filtering a sub-view leaves the root's elements
  // alone.
  EXPECT_EQ(parser.WebElements().GetCollection("IMG")->ElementCount(), 1);
}

// GetCollection hands out a pointer to one object owned by the view, and each call retargets it.
// After the img call, `first` and `second` are the same pointer and `first` counts 2, not 1. A
// caller must not keep the pointer expecting its old contents.
TEST(HtmlParser, SubViewIsOneObjectReusedByTheNextCall) {
  TDxHtmlParser parser;
  parser.SetHTML("<a>1</a><img><img>");
  auto* first = parser.WebElements().GetCollection("a");
  EXPECT_EQ(first->ElementCount(), 1);
  auto* second = parser.WebElements().GetCollection("img");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->ElementCount(), 2);
}

// SetHTML with text equal to the last text loaded leaves the document as it is, so the href edited
// to "new" survives the second call.
TEST(HtmlParser, LoadingTheSameTextTwiceDoesNotReload) {
  TDxHtmlParser parser;
  const std::string text = "<a href=\"old\">x</a>";
  parser.SetHTML(text);
  parser.WebElements().GetCollection("a")->GetElementByIndex(0).SetAttribute("href", "new");
  parser.SetHTML(text);
  EXPECT_EQ(parser.GetHtml(), "<a href=\"new\">x</a>");

  // Other text replaces the whole body.
  parser.SetHTML("<p>other</p>");
  // After different text, both accessors give the new text, and a fresh links view is empty.
  EXPECT_EQ(parser.HTML(), "<p>other</p>");
  EXPECT_EQ(parser.GetHtml(), "<p>other</p>");
  EXPECT_EQ(parser.WebElements().GetCollection("a")->ElementCount(), 0);
}

// `inside` is a collection copied out of an element, and `links` is the root's sub-view pointer.
// After a new load both report zero. Only a new GetCollection call on the root finds the two new
// links.
TEST(HtmlParser, ViewsOfAnEarlierLoadTurnEmpty) {
  TDxHtmlParser parser;
  parser.SetHTML("<div><a>1</a></div>");
  TDxWebElement div = parser.WebElements().GetCollection("div")->GetElementByIndex(0);
  TDxWebElementCollection inside = div.GetElementsByTagName("a");
  auto* links = parser.WebElements().GetCollection("a");
  ASSERT_EQ(inside.ElementCount(), 1);
  parser.SetHTML("<a>2</a><a>3</a>");
  EXPECT_EQ(inside.ElementCount(), 0);
  EXPECT_EQ(links->ElementCount(), 0);  // until it is asked for again
  EXPECT_EQ(parser.WebElements().GetCollection("a")->ElementCount(), 2);
}

// The meta tag declares gbk, yet the UTF-8 title and link text read back byte for byte, so the
// parser reads its input as UTF-8 whatever the page declares.
TEST(HtmlParser, MetaCharsetDoesNotChangeHowUtf8IsRead) {
  TDxHtmlParser parser;
  parser.SetHTML(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
      "</head><body><a href=\"item.htm?id=1\" title=\"连衣裙\">夏季新款</a></body></html>");
  TDxWebElement a = parser.WebElements().GetCollection("a")->GetElementByIndex(0);
  EXPECT_EQ(a.GetAttribute("title"), "连衣裙");
  EXPECT_EQ(a.InnerText(), "夏季新款");
}

}  // namespace
