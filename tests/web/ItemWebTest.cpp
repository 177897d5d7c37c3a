/*
 * Tests the crawler's page parsing and address rules: taking an item id from an address, telling
 * ids from web addresses, tItemUrlList keeping one entry per item, and GetItemOfRes collecting
 * item links and their texts from HTML. It also tests encoding a shop keyword and building a shop
 * search address from the installed pattern.
 */
#include <gtest/gtest.h>

#include "core/InstallConfig.h"
#include "web/ItemWeb.h"
#include "web/ShopSearch.h"

using namespace vistrel;

namespace {

struct TIdCase {
  const char* url;
  const char* id;
};

class ItemIdOfUrl : public ::testing::TestWithParam<TIdCase> {};

TEST_P(ItemIdOfUrl, TakesTheIdOfItemPages) {
  EXPECT_EQ(TItemWeb::GetItemIdOfUrl(GetParam().url), GetParam().id) << GetParam().url;
}

// Taken together, the cases pin the rules. The page must be exactly item.htm or detail.htm,
// relative or absolute; the id key ignores case; the first id wins; spaces are trimmed; a fragment
// ends the query. A value ending in a non-digit loses that one character, so 12ab gives 12a and x
// gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemIdOfUrl,
    ::testing::Values(TIdCase{"http://item.taobao.com/item.htm?id=12345", "12345"},
                      TIdCase{"http://detail.tmall.com/detail.htm?spm=a1&id=678", "678"},
                      TIdCase{"http://item.taobao.com/item.htm?id=123'", "123"},
                      TIdCase{"http://item.taobao.com/item.htm?id=12a", "12"},
                      TIdCase{"http://item.taobao.com/item.htm?id=12ab", "12a"},
                      TIdCase{"http://item.taobao.com/item.htm?id=12x4", "12x4"},
                      TIdCase{"http://item.taobao.com/item.htm?id= 77 &x=1", "77"},
                      TIdCase{"http://item.taobao.com/item.htm?x=1&ID=55#reviews", "55"},
                      TIdCase{"http://item.taobao.com/item.htm?id=1&id=2", "1"},
                      TIdCase{"/item.htm?id=9", "9"}, TIdCase{"item.htm?id=9", "9"},
                      TIdCase{"http://item.taobao.com/Item.htm?id=12345", ""},
                      TIdCase{"http://item.taobao.com/item.html?id=12345", ""},
                      TIdCase{"http://item.taobao.com/item.htm", ""},
                      TIdCase{"http://item.taobao.com/item.htm?", ""},
                      TIdCase{"http://item.taobao.com/item.htm#x?id=1", ""},
                      TIdCase{"http://item.taobao.com/item.htm?spm=1", ""},
                      TIdCase{"http://item.taobao.com/item.htm?id=", ""},
                      TIdCase{"http://item.taobao.com/item.htm?id=x", ""},
                      TIdCase{"http://shop1.taobao.com/search.htm?id=1", ""},
                      TIdCase{"http://item.taobao.com?id=1", ""}, TIdCase{"", ""}));

// What the front ends accept as an item identifier and as a web address.
struct TInputCase {
  const char* text;
  bool itemId;
  bool webAddress;
};

class InputChecks : public ::testing::TestWithParam<TInputCase> {};

TEST_P(InputChecks, TellIdentifiersFromAddresses) {
  EXPECT_EQ(TItemWeb::IsItemId(GetParam().text), GetParam().itemId) << GetParam().text;
  EXPECT_EQ(TItemWeb::IsWebAddress(GetParam().text), GetParam().webAddress) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputChecks,
    ::testing::Values(
        TInputCase{"12345678901", true, false}, TInputCase{"12345678901234567890", true, false},
        TInputCase{"123456789012345678901", false, false}, TInputCase{"12x", false, false},
        TInputCase{" 12", false, false}, TInputCase{"-1", false, false},
        TInputCase{"", false, false}, TInputCase{"http://shop.example.cn/", false, true},
        TInputCase{"https://shop.example.cn/", false, true},
        TInputCase{"HTTPS://127.0.0.1:1/x", false, true}, TInputCase{"Http://a", false, true},
        TInputCase{"http:/a", false, false}, TInputCase{"ftp://x/y", false, false},
        TInputCase{"www.taobao.com", false, false}));

struct TAddCase {
  const char* name;
  const char* firstText;
  const char* secondText;
  int answer;
  const char* textAfter;
};

void PrintTo(const TAddCase& c, std::ostream* os) { *os << c.name; }

class ItemUrlListAdd : public ::testing::TestWithParam<TAddCase> {};

// MyAdd answers the new index for a new id. For an id already listed it answers -1 when it filled
// an empty text, and -2 when it left the text as it was; the count never grows.
TEST_P(ItemUrlListAdd, KeepsEachItemOnce) {
  const auto& c = GetParam();
  tItemUrlList list;
  ASSERT_EQ(list.MyAdd({"7", "other"}), 0);
  ASSERT_EQ(list.MyAdd({"1", c.firstText}), 1);
  EXPECT_EQ(list.MyAdd({"1", c.secondText}), c.answer);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1].Text, c.textAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemUrlListAdd,
                         ::testing::Values(TAddCase{"EmptyTakesNewText", "", "连衣裙", -1,
                                                    "连衣裙"},
                                           TAddCase{"TextStays", "旧", "新", -2, "旧"},
                                           TAddCase{"BothEmpty", "", "", -2, ""},
                                           TAddCase{"NewEmpty", "旧", "", -2, "旧"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fresh crawler and list per call, so results never carry over; pairs come in list order.
std::vector<std::pair<std::string, std::string>> Found(const std::string& page, int* added) {
  TItemWeb web;
  tItemUrlList list;
  *added = web.GetItemOfRes(page, list);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& item : list.Items()) out.emplace_back(item.ItemID, item.Text);
  return out;
}

using Items = std::vector<std::pair<std::string, std::string>>;

// A picture link and a text link to one id merge into one entry. A title, trimmed, beats the link
// text. Without one, the inner text loses its tags and has its whitespace folded, so the second
// link gives "纯棉 T恤". Links to non-item pages and anchors without href are skipped.
TEST(ItemsOfPage, PictureAndTextLinkMakeOneEntryWithTheTextLinksTitle) {
  int added = 0;
  auto items = Found(
      "<a href=\"http://item.taobao.com/item.htm?id=1\"><img src=a.jpg></a>"
      "<a href=\"http://item.taobao.com/item.htm?id=1\" title=\" 夏季连衣裙 \">连衣裙…</a>"
      "<a href=\"http://item.taobao.com/item.htm?id=2\"><img src=b.jpg></a>"
      "<a href=\"http://item.taobao.com/item.htm?id=2\">\n  纯棉 <b>T恤</b>\n</a>"
      "<a href=\"http://shop1.taobao.com/search.htm?pageNum=2\">下一页</a>"
      "<a name=top>top</a>",
      &added);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(items, (Items{{"1", "夏季连衣裙"}, {"2", "纯棉 T恤"}}));
}

// Escaped HTML inside a textarea is unescaped and searched, &amp; included, so id 20 is found
// there. A blank textarea adds nothing.
TEST(ItemsOfPage, LinksOnlyInsideEscapedTextareaHtmlAreFound) {
  int added = 0;
  auto items = Found(
      "<ul><li><a href=\"item.htm?id=10\" title=\"可见\">可见</a></li></ul>"
      "<textarea class=\"ks-datalazyload\">\r\n&lt;ul&gt;&lt;li&gt;&lt;a "
      "href=\"http://item.taobao.com/detail.htm?spm=a1&amp;id=20\" title=\"隐藏的宝贝\"&gt;"
      "x&lt;/a&gt;&lt;/li&gt;&lt;/ul&gt;\r\n</textarea>"
      "<textarea>   </textarea>",
      &added);
  EXPECT_EQ(added, 2);
  // Textarea links come first, as the page is read.
  EXPECT_EQ(items, (Items{{"20", "隐藏的宝贝"}, {"10", "可见"}}));
}

// added is preset to -1 so that the 0 is seen to be written.
TEST(ItemsOfPage, PageWithoutItemLinksAddsNothing) {
  int added = -1;
  EXPECT_TRUE(Found("<p>没有宝贝</p><a href=\"/search.htm\">搜索</a>", &added).empty());
  EXPECT_EQ(added, 0);
  EXPECT_TRUE(Found("", &added).empty());
  EXPECT_EQ(added, 0);
}

// The result counts new entries, not links: the same page gives 3 and then 0.
TEST(ItemsOfPage, SecondPageThatRepeatsTheFirstAddsNothing) {
  const std::string page =
      "<a href=\"item.htm?id=1\"><img></a><a href=\"item.htm?id=2\">二</a><a "
      "href=\"item.htm?id=3\">三</a>";
  TItemWeb web;
  tItemUrlList list;
  EXPECT_EQ(web.GetItemOfRes(page, list), 3);
  EXPECT_EQ(web.GetItemOfRes(page, list), 0);
  EXPECT_EQ(list.Count(), 3);
  // A later page naming a text-less item gives it its text, but adds nothing.
  EXPECT_EQ(web.GetItemOfRes("<a href=\"item.htm?id=1\" title=\"一\"></a>", list), 0);
  EXPECT_EQ(list[0].Text, "一");
}

// Outer spaces are dropped and inner ones become +, one each. Letters, digits and !$'()*-.@_ stay
// as they are; other bytes become lowercase %xx, so ~ gives %7e and + gives %2b.
TEST(ShopKeyword, EncodesGbkBytesWithPlusForSpaces) {
  // 女装 is C5 AE D7 B0 in GBK, 中文 D6 D0 CE C4, 恤 D0 F4.
  EXPECT_EQ(EncodeShopKeyword("  女装 中文 T恤!$'()*-.@_~/&=%+  "),
            "%c5%ae%d7%b0+%d6%d0%ce%c4+T%d0%f4!$'()*-.@_%7e%2f%26%3d%25%2b");
  EXPECT_EQ(EncodeShopKeyword("a  b"), "a++b");
  EXPECT_EQ(EncodeShopKeyword("   "), "");
}

// Every {sid} is replaced. pageNum and keyword follow after ? or after &, and keyword= appears
// even when empty. EXPECT rather than ASSERT lets the saved pattern always be restored for later
// tests; the last check shows the address following the restored pattern again.
TEST(ShopKeyword, SearchPageAddressFromThePattern) {
  std::string saved = InstallConfig().ShopSearchUrl();
  InstallConfig().Set("ShopSearchUrl", "http://127.0.0.1:9/shop/{sid}/search.htm");
  EXPECT_EQ(ShopSearchPageUrl(42, 3, "a+%d6%d0"),
            "http://127.0.0.1:9/shop/42/search.htm?pageNum=3&keyword=a+%d6%d0");
  InstallConfig().Set("ShopSearchUrl", "http://x/search?shop={sid}&s={sid}");
  EXPECT_EQ(ShopSearchPageUrl(7, 1, ""), "http://x/search?shop=7&s=7&pageNum=1&keyword=");
  InstallConfig().Set("ShopSearchUrl", saved);
  EXPECT_EQ(ShopSearchPageUrl(5, 2, "k"), "http://shop5.taobao.com/search.htm?pageNum=2&keyword=k");
}

}  // namespace
