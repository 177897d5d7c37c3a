/*
 * Tests the description filter at three levels: each HTML step alone on a parsed document, the
 * whole DoFiler chain under different flags, rules, nick, prefix and suffix, and the static
 * helpers for image links, element removal and item-link checks. Step cases are rows of a table
 * run through one test body, which parses the input, runs one step, and compares the step's count
 * and the rendering with the expected HTML reparsed by the same parser. Because of that reparse,
 * expectations may keep the input's spelling and case. Chain tests go through Filtered, which
 * fails the test with the chain's own error text whenever DoFiler answers false.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/InstallConfig.h"
#include "filter/FilerDescCls.h"
#include "html/DxHtmlParser.h"
#include "support/TempDir.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

using TF = TFilerDescCls;

// The document model's own rendering, so that expectations may be written like the input.
std::string Rendered(const std::string& html) {
  TDxHtmlParser parser;
  parser.SetHTML(html);
  return parser.GetHtml();
}

// When DoFiler fails it leaves result as it was, so this returns the empty string it started with
// and the caller's comparison fails too, next to the error text.
std::string Filtered(const TFilerDescCls& rules, const std::string& html, tFilerOptions flags) {
  std::string result, error;
  EXPECT_TRUE(rules.DoFiler(html, flags, result, &error)) << error;
  return result;
}

// A plain, case-sensitive byte search; the model's rendering writes parsed tags in lower case, so
// checks for removed or kept tags use lower case.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A paragraph of seller text followed by a contact button: a link to the contact page whose query
// names the nick as touid, wrapping a status icon whose query names it as uid. Several cases reuse
// it to show which step takes the whole paragraph, only the button, or nothing.
const std::string kContactP =
    "<P>联系：<A href=\"http://www.taobao.com/webww/ww.php?ver=3&amp;touid=abc&amp;"
    "siteid=cntaobao\" target=_blank><IMG src=\"http://amos.im.alisoft.com/online.aw?v=2&amp;"
    "uid=abc&amp;site=cntaobao&amp;s=1\" border=0></A></P>";

// One row of the step table: Step runs a single filter step on the parsed Html and returns how
// many matches it acted on, which must equal Count; Expected is reparsed before the comparison.
struct TStepCase {
  std::string Name;
  std::string Html;
  std::function<int(TDxHtmlParser&)> Step;
  int Count;
  std::string Expected;
};

// Lets gtest name a failing row by its Name instead of dumping the bytes of the std::function.
void PrintTo(const TStepCase& c, std::ostream* os) { *os << c.Name; }

class FilterStepTest : public testing::TestWithParam<TStepCase> {};

}  // namespace

// Count and rendering come from the same parser, so a step that reports a match but changes
// nothing, or changes without counting, fails here.
TEST_P(FilterStepTest, RemovesOrChangesWhatMatches) {
  const TStepCase& c = GetParam();
  TDxHtmlParser parser;
  parser.SetHTML(c.Html);
  EXPECT_EQ(c.Step(parser), c.Count);
  EXPECT_EQ(parser.GetHtml(), Rendered(c.Expected));
}

// The rows mark each step's reach: MapFiler drops a map with its nearest container (the DIV, then
// the second map's TD) but never the body; DelWangWangFiler drops a contact paragraph only on the
// contact host; FuwuServerFiler drops a service picture's cell, or only the contact button unless
// told to spare it; DelItemLink drops or unwraps item links and named anchors but not contact
// buttons; ChgWangWangFiler needs both a touid link and a non-empty uid icon, and then rewrites
// every uid pair, even inside a SPAN, keeping empty pairs and the fragment.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterStepTest,
    testing::Values(
        TStepCase{"TwoMapsInTwoBlocks",
                  "<DIV class=nav><IMG src=\"http://img01.taobaocdn.com/nav1.jpg\" useMap=#m1>"
                  "<MAP name=m1><AREA href=\"http://shop1.taobao.com/a.htm\" coords=\"0,0,9,9\">"
                  "</MAP></DIV>\r\n<P>正文</P>\r\n<TABLE><TR><TD>导航</TD><TD><MAP NAME='m2'>"
                  "<AREA HREF='http://shop1.taobao.com/b.htm'></MAP></TD></TR></TABLE>",
                  TF::MapFiler, 2, "\r\n<P>正文</P>\r\n<TABLE><TR><TD>导航</TD></TR></TABLE>"},
        TStepCase{"MapInTheBodyGoesAloneAndTheBodyStays",
                  "<MAP name=m><AREA href=\"x.htm\"></MAP><P>留下</P>", TF::MapFiler, 1,
                  "<P>留下</P>"},
        TStepCase{"ContactButtonTakesItsParagraph", kContactP + "<P>正文</P>", TF::DelWangWangFiler,
                  1, "<P>正文</P>"},
        TStepCase{"ContactLinkOfAnotherHostStays",
                  "<P><A href='http://www.tmall.com/webww/ww.php?touid=abc'>旺旺</A></P>",
                  TF::DelWangWangFiler, 0,
                  "<P><A href='http://www.tmall.com/webww/ww.php?touid=abc'>旺旺</A></P>"},
        TStepCase{
            "ServicePictureTakesItsCell",
            "<TABLE><TR><TD><IMG src=\"http://fuwu.example.com/c.gif?sid=1\"></TD>"
            "<TD>商品</TD></TR></TABLE><P><IMG SRC='http://img.example.cn/a.jpg'></P>",
            [](TDxHtmlParser& p) { return TF::FuwuServerFiler(p); }, 1,
            "<TABLE><TR><TD>商品</TD></TR></TABLE><P><IMG SRC='http://img.example.cn/a.jpg'></P>"},
        TStepCase{"StatusIconTakesOnlyItsButton", kContactP,
                  [](TDxHtmlParser& p) { return TF::FuwuServerFiler(p); }, 1, "<P>联系：</P>"},
        TStepCase{"StatusIconKeptForTheNickChange", kContactP,
                  [](TDxHtmlParser& p) { return TF::FuwuServerFiler(p, true); }, 0, kContactP},
        TStepCase{"ItemLinkGoesWithItsPicture",
                  "<DIV><A href='http://item.taobao.com/item.htm?id=1'><IMG "
                  "src=\"http://img.example.cn/p.jpg\"></A>文字</DIV>",
                  [](TDxHtmlParser& p) { return TF::DelItemLink(p, true); }, 1, "<DIV>文字</DIV>"},
        TStepCase{"ItemLinkOnlyLeavesItsPictureInPlace",
                  "<DIV>前<A href='http://item.taobao.com/item.htm?id=1'><IMG "
                  "src=\"http://img.example.cn/p.jpg\"></A>文字</DIV>",
                  [](TDxHtmlParser& p) { return TF::DelItemLink(p, false); }, 1,
                  "<DIV>前<IMG src=\"http://img.example.cn/p.jpg\">文字</DIV>"},
        TStepCase{
            "ContactButtonsSurviveLinkSteps", kContactP,
            [](TDxHtmlParser& p) { return TF::DelItemLink(p, true) + TF::DelItemLink(p, false); },
            0, kContactP},
        TStepCase{"NamedAnchorsGoWithTheirText", "<A name=top></A><P>正文<A NAME=\"x\">锚</A></P>",
                  [](TDxHtmlParser& p) { return TF::DelItemLink(p, true); }, 2, "<P>正文</P>"},
        TStepCase{"NamedAnchorsGoKeepingTheirText",
                  "<A name=top></A><P>正文<A NAME=\"x\">锚</A></P>",
                  [](TDxHtmlParser& p) { return TF::DelItemLink(p, false); }, 2, "<P>正文锚</P>"},
        TStepCase{"NickGoesIntoLinkAndIcon", kContactP,
                  [](TDxHtmlParser& p) { return TF::ChgWangWangFiler(p, "新店"); }, 1,
                  "<P>联系：<A href=\"http://www.taobao.com/webww/ww.php?ver=3&amp;touid=新店&amp;"
                  "siteid=cntaobao\" target=_blank><IMG src=\"http://amos.im.alisoft.com/"
                  "online.aw?v=2&amp;uid=新店&amp;site=cntaobao&amp;s=1\" border=0></A></P>"},
        TStepCase{
            "IconWithoutUidLeavesTheButton",
            "<A href='http://www.taobao.com/webww/ww.php?touid=abc#x'><IMG "
            "src='http://amos.im.alisoft.com/online.aw?uid=&amp;s=1'></A>"
            "<A href='http://www.taobao.com/webww/ww.php?touid=abc'>文字</A>"
            "<A href='http://www.taobao.com/webww/ww.php?site=1'><IMG src='o.aw?uid=abc'></A>",
            [](TDxHtmlParser& p) { return TF::ChgWangWangFiler(p, "新店"); }, 0,
            "<A href='http://www.taobao.com/webww/ww.php?touid=abc#x'><IMG "
            "src='http://amos.im.alisoft.com/online.aw?uid=&amp;s=1'></A>"
            "<A href='http://www.taobao.com/webww/ww.php?touid=abc'>文字</A>"
            "<A href='http://www.taobao.com/webww/ww.php?site=1'><IMG src='o.aw?uid=abc'></A>"},
        TStepCase{"FragmentAndEveryOtherPairKept",
                  "<A href='http://www.taobao.com/webww/ww.php?a=1&amp;touid=x&amp;&amp;b#top'>"
                  "<SPAN><IMG src='o.aw?uid=x&amp;uid=y'></SPAN></A>",
                  [](TDxHtmlParser& p) { return TF::ChgWangWangFiler(p, "n"); }, 1,
                  "<A href='http://www.taobao.com/webww/ww.php?a=1&amp;touid=n&amp;&amp;b#top'>"
                  "<SPAN><IMG src='o.aw?uid=n&amp;uid=n'></SPAN></A>"}),
    [](const testing::TestParamInfo<TStepCase>& info) { return info.param.Name; });

// Runs the stored sample description with the flags InitData sets, then checks by substring that
// each listed marker is gone and each listed piece of product text and detail picture is still
// there.
TEST(FilterChain, DefaultRulesCleanARealisticDescription) {
  // The ASSERT stops the test on a missing or empty data file with a clear reason, rather than
  // letting the absence checks pass on an empty output.
  std::string desc = test::ReadFile(std::string(VISTREL_TEST_DATA) + "/filter/Description.html");
  ASSERT_FALSE(desc.empty());
  TFilerDescCls rules;
  rules.InitData();
  std::string out = Filtered(rules, desc, rules.FilerOption());
  for (const char* gone : {"<map", "T1banner", "counter.php", "webww", "online.aw", "<a ", "T1rec1",
                           "T1rec2", "新款百搭T恤", "bottom"})
    EXPECT_FALSE(Has(out, gone)) << gone << " in\n" << out;
  // The contact button goes with the service pictures; the seller's text beside it stays.
  for (const char* kept :
       {"2024新款韩版修身连衣裙", "面料：棉95% 氨纶5%", "T1detail1.jpg", "T1detail2.jpg",
        "<p>客服在线：</p>", "热销推荐：", "温馨提示：实物拍摄，颜色以实物为准。"})
    EXPECT_TRUE(Has(out, kept)) << kept << " missing from\n" << out;
}

// A fresh object has no nick, no rules and no prefix or suffix, so nothing of substance changes.
// Yet the output is the reparsed document: it equals Rendered(desc) and differs from desc byte for
// byte, so filter output must never be compared with raw input.
TEST(FilterChain, UntouchedDescriptionComesBackInTheModelsRendering) {
  const std::string desc = "<P ALIGN=center><FONT color=#ff0000>新品</FONT><BR></P>\r\n";
  std::string out = Filtered(TFilerDescCls(), desc, tFilerOptions::Default());
  EXPECT_EQ(out, Rendered(desc));
  EXPECT_NE(out, desc);
}

// The callback runs on the parsed document before any step: it still counts both images, although
// MapFiler later removes the DIV that holds a.jpg and its map.
TEST(FilterChain, CallerSeesTheDocumentBeforeAnyStep) {
  const std::string desc =
      "<div><img src=\"a.jpg\" usemap=\"#m\"><map name=\"m\"></map></div>"
      "<p><img src=\"b.jpg\"></p>";
  int seen = -1;
  std::string out, error;
  ASSERT_TRUE(TFilerDescCls().DoFiler(
      desc, tFilerOptions::Default(), out, &error, [&](TDxHtmlParser& parser) {
        seen = parser.WebElements().GetCollection("img")->ElementCount();
      }));
  EXPECT_EQ(seen, 2);
  EXPECT_FALSE(Has(out, "a.jpg")) << out;
}

// With foChgWangWang set but no nick, the change step is skipped, and FuwuServerFiler also spares
// the status icon because of that flag, so the output is just the rendering. After SetNick, the
// link and the icon both take the new nick.
TEST(FilterChain, NickChangeIsSkippedWithoutANick) {
  TFilerDescCls rules;
  tFilerOptions flags{foChgWangWang, foFuwuServerFiler};
  EXPECT_EQ(Filtered(rules, kContactP, flags), Rendered(kContactP));
  rules.SetNick("新店");
  std::string out = Filtered(rules, kContactP, flags);
  EXPECT_TRUE(Has(out, "touid=新店")) << out;
  EXPECT_TRUE(Has(out, "uid=新店&")) << out;
}

// The status icon is spared by the service-picture step only for the contact-link change;
// otherwise that step takes the button alone, before the contact step could take its
// paragraph with the seller's own text.
TEST(FilterChain, SellerTextBesideAContactButtonStays) {
  const std::string desc =
      "<p>keep<a href=\"http://www.taobao.com/webww/ww.php?ver=3&amp;touid=abc\"><img "
      "src=\"http://amos.im.alisoft.com/online.aw?v=2&amp;uid=abc&amp;s=1\"></a></p><p>正文</p>";
  TFilerDescCls rules;
  rules.SetNick("新店");
  EXPECT_EQ(Filtered(rules, desc, tFilerOptions::Default()), Rendered("<p>keep</p><p>正文</p>"));
  EXPECT_EQ(Filtered(rules, desc, tFilerOptions{foFuwuServerFiler, foChgWangWang}),
            Rendered("<p>keep<a href=\"http://www.taobao.com/webww/ww.php?ver=3&amp;touid=新店\">"
                     "<img src=\"http://amos.im.alisoft.com/online.aw?v=2&amp;uid=新店&amp;s=1\">"
                     "</a></p><p>正文</p>"));
}

// Rules run in list order on the cleaned text, before the prefix and suffix are added. The second
// rule sees the first rule's class="a". The <p> rule matches the rendering's lower-case tag, and
// the suffix's lower-case <p> is left unchanged, which shows it was added afterwards.
// foDelItemLink removes the item link together with its text.
TEST(FilterChain, RulesSeeTheCleanedTextAndNotThePrefixOrSuffix) {
  TFilerDescCls rules;
  rules.MyRegExList() = {{"<p>", "<p class=\"a\">"}, {"class=\"a\"", "class=\"b\""}};
  rules.BeginAddDesc = "<P>前言</P>\r\n";
  rules.EndAddDesc = "\r\n<p>结尾</p>";
  tFilerOptions flags{foRegExList, foBeginAddDesc, foEndAddDesc, foDelItemLink};
  std::string out =
      Filtered(rules, "<P>正文<A href='http://item.taobao.com/item.htm?id=9'>链接</A></P>", flags);
  EXPECT_EQ(out, "<P>前言</P>\r\n<p class=\"b\">正文</p>\r\n<p>结尾</p>");
}

// The first pattern is valid and the second does not compile. DoFiler answers false, leaves result
// untouched, and puts both the bad pattern and the compiler's message into error.
TEST(FilterChain, InvalidRuleEndsTheChainWithPatternAndMessage) {
  TFilerDescCls rules;
  rules.MyRegExList() = {{"正文", "x"}, {"<(p", "y"}};
  std::string result = "before", error;
  EXPECT_FALSE(rules.DoFiler("<P>正文</P>", tFilerOptions{foRegExList}, result, &error));
  EXPECT_EQ(result, "before");
  EXPECT_TRUE(Has(error, "<(p")) << error;
  EXPECT_TRUE(Has(error, "missing closing parenthesis")) << error;
  // The same rules are not run at all without the flag.
  EXPECT_TRUE(rules.DoFiler("<P>正文</P>", tFilerOptions{}, result, &error));
}

// The contact step takes its host from InstallConfig when it runs: once MainWebHost is set, the
// paragraph linking there goes and the other host's paragraph stays. The saved value is restored
// before the checks, which are EXPECTs, so the setting cannot leak into later tests.
TEST(FilterChain, ContactAddressFollowsTheInstallation) {
  const std::string saved = InstallConfig().MainWebHost();
  InstallConfig().Set("MainWebHost", "www.example.cn");
  const std::string desc =
      "<P><A href='http://www.example.cn/webww/ww.php?touid=a'>旺旺</A></P><P>"
      "<A href='http://www.taobao.com/webww/ww.php?touid=a'>旺旺</A></P>";
  std::string out = Filtered(TFilerDescCls(), desc, tFilerOptions{foDelWangWang});
  InstallConfig().Set("MainWebHost", saved);
  EXPECT_FALSE(Has(out, "example.cn")) << out;
  EXPECT_TRUE(Has(out, "www.taobao.com")) << out;
}

// Matching ignores case: both exact copies go, one in each cell, leaving the TD elements empty. A
// copy with a query appended stays. One log line is written per removal into the opened test data
// module's log.
TEST(DelImgLink, RemovesEveryCopyAndLogsEachOne) {
  test::TTestDataModule dm;
  ASSERT_TRUE(dm.Opened);
  const std::string url = "http://img01.taobaocdn.com/imgextra/i1/T1gone.jpg";
  std::string out = TFilerDescCls::DelImgLink(
      "<TABLE><TR><TD><IMG src=\"" + url +
          "\"></TD><TD><IMG SRC='HTTP://IMG01.TAOBAOCDN.COM/"
          "imgextra/i1/T1gone.jpg' width=750></TD></TR></TABLE><P><IMG src=\"" +
          url + "?x\"><IMG src='http://img01.taobaocdn.com/kept.jpg'></P>",
      url);
  EXPECT_EQ(out, Rendered("<TABLE><TR><TD></TD><TD></TD></TR></TABLE><P><IMG src=\"" + url +
                          "?x\"><IMG src='http://img01.taobaocdn.com/kept.jpg'></P>"));
  int lines = 0;
  for (const auto& l : dm.Log.Lines) lines += Has(l, "自动清理不存在的图片连接：" + url + "成功！");
  EXPECT_EQ(lines, 2);

  // With no match the text only comes back reparsed, and nothing is logged, so the log still holds
  // two lines.
  EXPECT_EQ(TFilerDescCls::DelImgLink("<P>无图</P>", url), Rendered("<P>无图</P>"));
  EXPECT_EQ(dm.Log.Lines.size(), 2u);
}

// DelHTMLElement refuses the body and a default-constructed element, and DelElementLink refuses an
// empty element; the document stays byte-equal. ChgItemList finds no a.jpg picture and reports
// zero.
TEST(DelHTMLElement, NeverRemovesTheBodyOrWhatHasNoContainer) {
  TDxHtmlParser parser;
  parser.SetHTML("<P>正文</P>");
  const std::string before = parser.GetHtml();
  EXPECT_FALSE(TFilerDescCls::DelHTMLElement(parser.Body()));
  EXPECT_FALSE(TFilerDescCls::DelHTMLElement(TDxWebElement()));
  EXPECT_FALSE(TFilerDescCls::DelElementLink(TDxWebElement(), true));
  EXPECT_EQ(parser.GetHtml(), before);
  EXPECT_EQ(TFilerDescCls::ChgItemList(parser, {{"a.jpg", "1"}}), 0);
}

// The check looks at the lower-case contact-page path whatever the host: the other host's contact
// page is not an item link, while an upper-case path and an empty URL both count as item links.
TEST(IsItemLink, OnlyContactPagesAreNoItemLinks) {
  EXPECT_TRUE(TFilerDescCls::IsItemLink("http://item.taobao.com/item.htm?id=1"));
  EXPECT_TRUE(TFilerDescCls::IsItemLink(""));
  EXPECT_TRUE(TFilerDescCls::IsItemLink("http://www.taobao.com/WEBWW/ww.php"));
  EXPECT_FALSE(TFilerDescCls::IsItemLink("http://www.tmall.com/webww/ww.php?touid=a"));
}
