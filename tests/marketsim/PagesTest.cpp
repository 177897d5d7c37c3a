// The web side of the stand-in: search pages, item pages and where their addresses point.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "SimClient.h"
#include "support/MarketSim.h"

namespace vistrel::test {
namespace {

// A fetched page. A failed request leaves Status at 0 and every field empty. A body that is not
// valid GBK becomes "<not GBK>".
struct TPage {
  int Status = 0;
  std::string ContentType;
  std::string Html;  // UTF-8
  std::string Location;
};

// Uses a new client for each fetch. The tests read a 302 and its Location from the result, so the
// redirect is not followed.
TPage Fetch(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  auto res = client.Get(path.c_str());
  if (!res) return {};
  return {res->status, res->get_header_value("Content-Type"),
          GbkToUtf8(res->body).value_or("<not GBK>"), res->get_header_value("Location")};
}

// Item ids of links, in page order (hrefs of both item.htm and detail.htm forms).
std::vector<std::string> LinkedIds(const std::string& html) {
  // Matches item.htm and detail.htm links with id first or after other parameters, and with & raw
  // or escaped as &amp;. It ignores tags, so escaped anchors inside a textarea match too.
  static const std::regex kLink(R"((?:item|detail)\.htm\?(?:[^"]*?&(?:amp;)?)?id=(\d+))");
  std::vector<std::string> ids;
  for (std::sregex_iterator it(html.begin(), html.end(), kLink), end; it != end; ++it)
    ids.push_back((*it)[1]);
  return ids;
}

// Returns the visible text and the textarea content. The visible part keeps everything before
// "<textarea" and everything from "</textarea>" on, so the closing tag stays visible. Without both
// tags the whole page counts as visible.
std::pair<std::string, std::string> SplitAtTextarea(const std::string& html) {
  size_t open = html.find("<textarea");
  size_t close = html.find("</textarea>");
  if (open == std::string::npos || close == std::string::npos) return {html, ""};
  return {html.substr(0, open) + html.substr(close), html.substr(open, close - open)};
}

std::set<std::string> Set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// The search page must be GBK, declare its charset, and link every item exactly twice. Every third
// item (i = 2, 5) appears only inside the textarea as escaped HTML.
TEST(MarketSimPages, SearchPageLinksEveryItemAsPictureAndText) {
  TMarketSimOptions o;
  o.ItemsPerShop = 6;
  TMarketSim sim(o);
  auto shop = sim.Catalogue().at(0);
  TPage page = Fetch(sim.Port(), "/shop/" + shop.Sid + "/search.htm?pageNum=1&keyword=");
  ASSERT_EQ(page.Status, 200);
  EXPECT_NE(page.ContentType.find("GBK"), std::string::npos);
  EXPECT_NE(page.Html.find("charset=gbk"), std::string::npos);
  EXPECT_NE(page.Html.find("搜索"), std::string::npos);

  auto [visible, textarea] = SplitAtTextarea(page.Html);
  EXPECT_EQ(Set(LinkedIds(page.Html)), Set(shop.ItemIds));
  for (size_t i = 0; i < shop.ItemIds.size(); ++i) {
    const std::string& id = shop.ItemIds[i];
    auto inVisible = LinkedIds(visible), inHidden = LinkedIds(textarea);
    size_t shownTimes = std::count(inVisible.begin(), inVisible.end(), id);
    size_t hiddenTimes = std::count(inHidden.begin(), inHidden.end(), id);
    // A picture link and a text link each; every third item only as escaped HTML.
    EXPECT_EQ(i % 3 == 2 ? hiddenTimes : shownTimes, 2u) << "item " << i;
    EXPECT_EQ(i % 3 == 2 ? shownTimes : hiddenTimes, 0u) << "item " << i;
  }
  EXPECT_NE(textarea.find("&lt;a href="), std::string::npos);
  EXPECT_EQ(textarea.find("<a "), std::string::npos);
}

// 7 items on pages of 3: pages 1 to 3 together cover every item, and pages 2 and 3 repeat item 0.
// Any page number past 3, such as 4 or 99, returns the same links as page 3.
TEST(MarketSimPages, PagesRepeatItemsAndThePageAfterTheLastRepeatsIt) {
  TMarketSimOptions o;
  o.ItemsPerShop = 7;
  o.ExtraArgs = {"--page-size", "3"};
  TMarketSim sim(o);
  auto shop = sim.Catalogue().at(0);
  // Item ids linked from page n, in page order.
  auto ids = [&](int n) {
    return LinkedIds(Fetch(sim.Port(), "/shop/" + shop.Sid +
                                           "/search.htm?pageNum=" + std::to_string(n) + "&keyword=")
                         .Html);
  };
  std::set<std::string> all;
  for (int n = 1; n <= 3; ++n) {
    auto page = Set(ids(n));
    all.insert(page.begin(), page.end());
    if (n > 1) {
      EXPECT_TRUE(page.count(shop.ItemIds[0])) << "page " << n << " repeats the first item";
    }
  }
  EXPECT_EQ(all, Set(shop.ItemIds));
  EXPECT_EQ(ids(4), ids(3));
  EXPECT_EQ(ids(99), ids(3));
}

// With 12 items: the last title word of item 4 finds only item 4, a Chinese word finds exactly the
// items whose titles contain it, and a word in no title finds nothing.
TEST(MarketSimPages, KeywordInGbkFiltersTheItems) {
  TMarketSimOptions o;
  o.ItemsPerShop = 12;
  TMarketSim sim(o);
  auto catalogue = ParseJson(sim.Get("/_catalogue"));
  const auto& shop = catalogue["shops"][0];
  // The last word of a title is unique to its item ("sM3" and so on); the first is Chinese.
  std::string title = shop["items"][4]["title"].GetString();
  // Takes the text after the last space. A title without a space would give npos + 1 = 0, so the
  // whole title is used.
  std::string unique = title.substr(title.rfind(' ') + 1);
  std::string chinese = "修身";

  auto search = [&](const std::string& keyword) {
    std::string encoded;
    // Percent-encodes the GBK bytes of the keyword. ASCII letters and digits go through as they
    // are, and every other byte becomes %xx.
    for (unsigned char c : Utf8ToGbk(keyword)) {
      // Four bytes hold "%xx" and the terminating null.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02x", c);  // lower-case hex, as the program sends
      encoded += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : buf;
    }
    return Set(LinkedIds(Fetch(sim.Port(), std::string("/shop/") + shop["sid"].GetString() +
                                               "/search.htm?pageNum=1&keyword=" + encoded)
                             .Html));
  };
  EXPECT_EQ(search(unique), std::set<std::string>{shop["items"][4]["num_iid"].GetString()});
  std::set<std::string> expected;
  for (const auto& item : shop["items"].GetArray())
    if (std::string(item["title"].GetString()).find(chinese) != std::string::npos)
      expected.insert(item["num_iid"].GetString());
  EXPECT_EQ(search(chinese), expected);
  EXPECT_TRUE(search("没有这个").empty());
}

// Both item.htm and detail.htm with extra parameters serve an item, while an unknown item or shop
// gives 404. A shop index redirects to its search page, and ShopSearchUrlPattern with {sid} filled
// in gives that same address.
TEST(MarketSimPages, ItemPagesAndShopAddresses) {
  TMarketSim sim;
  auto shop = sim.Catalogue().at(0);
  const std::string& id = shop.ItemIds[0];
  TPage item = Fetch(sim.Port(), "/item.htm?id=" + id);
  EXPECT_EQ(item.Status, 200);
  EXPECT_NE(item.Html.find("一口价"), std::string::npos);
  EXPECT_EQ(Fetch(sim.Port(), "/detail.htm?spm=a1z10.1&id=" + id).Status, 200);
  EXPECT_EQ(Fetch(sim.Port(), "/item.htm?id=1").Status, 404);
  EXPECT_EQ(Fetch(sim.Port(), "/shop/1/search.htm").Status, 404);
  TPage index = Fetch(sim.Port(), "/shop/" + shop.Sid + "/");
  EXPECT_EQ(index.Status, 302);
  EXPECT_EQ(index.Location, sim.BaseUrl() + "/shop/" + shop.Sid + "/search.htm");
  std::string pattern = sim.ShopSearchUrlPattern();
  // 5 is the length of "{sid}".
  EXPECT_EQ(pattern.replace(pattern.find("{sid}"), 5, shop.Sid), index.Location);
}

// Nothing a page or description makes a client fetch may leave the machine.
TEST(MarketSimPages, EveryPictureAddressPointsAtTheStandIn) {
  // Gathers src values from the search page, every item page and every item description. More than
  // 20 distinct addresses must appear, each must start with BaseUrl()/img/, and each must fetch
  // with status 200.
  TMarketSimOptions o;
  o.PicturesPerItem = 5;
  TMarketSim sim(o);
  auto shop = sim.Catalogue().at(0);
  TApiParams p = SystemParams("taobao.item.get", TMarketSim::DefaultAppKey());
  p["fields"] = "desc";
  std::string texts = Fetch(sim.Port(), "/shop/" + shop.Sid + "/search.htm").Html;
  for (const auto& id : shop.ItemIds) {
    texts += Fetch(sim.Port(), "/item.htm?id=" + id).Html;
    p["num_iid"] = id;
    auto reply = CallApi(sim.Port(), p, TMarketSim::DefaultAppSecret());
    texts += reply["item_get_response"]["item"]["desc"].GetString();
  }
  static const std::regex kSrc(R"re(src="([^"]*)")re");
  std::set<std::string> sources;
  for (std::sregex_iterator it(texts.begin(), texts.end(), kSrc), end; it != end; ++it)
    sources.insert((*it)[1]);
  ASSERT_GT(sources.size(), 20u);
  httplib::Client client("127.0.0.1", sim.Port());
  for (const auto& src : sources) {
    // rfind from position 0 works as a prefix test.
    ASSERT_EQ(src.rfind(sim.BaseUrl() + "/img/", 0), 0u) << src;
    auto res = client.Get(src.substr(sim.BaseUrl().size()).c_str());
    ASSERT_TRUE(res) << src;
    EXPECT_EQ(res->status, 200) << src;
  }
}

// With DescKb 6 the first item's description must reach 6 * 1024 = 6144 bytes. It must contain
// CRLF line ends, a table, the desc_top anchor and the Chinese marker text.
TEST(MarketSimPages, DescriptionsCarryWhatTheFiltersRemove) {
  TMarketSimOptions o;
  o.DescKb = 6;
  TMarketSim sim(o);
  auto shop = sim.Catalogue().at(0);
  TApiParams p = SystemParams("taobao.item.get", TMarketSim::DefaultAppKey());
  p["fields"] = "desc";
  p["num_iid"] = shop.ItemIds[0];
  auto reply = CallApi(sim.Port(), p, TMarketSim::DefaultAppSecret());
  std::string desc = reply["item_get_response"]["item"]["desc"].GetString();
  EXPECT_GE(desc.size(), 6u * 1024);
  EXPECT_NE(desc.find("\r\n"), std::string::npos);
  EXPECT_NE(desc.find("<table"), std::string::npos);
  EXPECT_NE(desc.find("<a name=\"desc_top\">"), std::string::npos);
  EXPECT_NE(desc.find("面料"), std::string::npos);
  // Two image maps, each in a block of its own.
  const std::regex mapBlock("<div[^>]*><img[^>]*usemap");
  // Counting matches from begin to end gives the number of image-map blocks.
  EXPECT_EQ(std::distance(std::sregex_iterator(desc.begin(), desc.end(), mapBlock),
                          std::sregex_iterator()),
            2);
  // A contact button: the anchor carries touid, its icon uid.
  EXPECT_TRUE(std::regex_search(
      desc,
      std::regex(
          R"re(<a [^>]*href="http://www\.taobao\.com/webww/ww\.php\?[^"]*touid=[^"]+"[^>]*><img [^>]*src="[^"]*\?[^"]*uid=)re")));
  // A service picture with a query string, and a link to another item with a picture inside.
  EXPECT_TRUE(std::regex_search(
      desc, std::regex(R"re(<img src="[^"]*/img/[a-z.]*shopmanager\.cn/[^"]*\?[^"]*")re")));
  // An item link whose anchor wraps a picture.
  EXPECT_TRUE(
      std::regex_search(desc, std::regex(R"re(<a href="[^"]*/item\.htm\?id=\d+"[^>]*><img )re")));
}

}  // namespace
}  // namespace vistrel::test
