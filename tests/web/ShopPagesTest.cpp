/*
 * Drives GetShopPages over one sim shop whose 45 items come 20 to a page, checking when the page
 * loop stops, which pages it asks for, what it keeps after a failure or a stop, and keyword
 * filtering. The suite reads the sim's catalogue once to learn the shop's sid and each item's
 * title. Each test points the install config's shop search URL at the sim and restores it
 * afterwards, and resets the sim's statistics so that PagesServed counts only that test's
 * requests.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <set>

#include "core/InstallConfig.h"
#include "support/MarketSim.h"
#include "web/ItemWeb.h"
#include "web/ShopSearch.h"

using namespace vistrel;

namespace {

// One shop of 45 items on search pages of 20: pages 1 to 3, and page 4 repeats page 3.
class ShopPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::TMarketSimOptions options;
    options.ItemsPerShop = 45;
    options.PicturesPerItem = 0;
    sim = new test::TMarketSim(options);
    rapidjson::Document doc;
    // The catalogue JSON gives the shop's sid as a string and every item's num_iid and title.
    doc.Parse(sim->Get("/_catalogue").c_str());
    const auto& shop = doc["shops"][0];
    sid = std::stoll(shop["sid"].GetString());
    for (const auto& item : shop["items"].GetArray())
      titles[item["num_iid"].GetString()] = item["title"].GetString();
  }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
  }
  void SetUp() override {
    // The install config is global, so the previous pattern is saved here and put back in
    // TearDown.
    savedPattern = InstallConfig().ShopSearchUrl();
    InstallConfig().Set("ShopSearchUrl", sim->ShopSearchUrlPattern());
    // reset_stats makes PagesServed count from zero for this test.
    ASSERT_TRUE(sim->Control(R"({"clear_faults":true,"reset_stats":true})"));
  }
  void TearDown() override { InstallConfig().Set("ShopSearchUrl", savedPattern); }

  // Search pages served since the test began.
  int PagesServed() {
    rapidjson::Document doc;
    doc.Parse(sim->Get("/_stats").c_str());
    std::string path = "/shop/" + std::to_string(sid) + "/search.htm";
    const auto& paths = doc["paths"];
    // A path the sim has never served has no entry in the statistics, which counts as zero pages.
    return paths.HasMember(path.c_str()) ? paths[path.c_str()].GetInt() : 0;
  }

  static test::TMarketSim* sim;
  static std::int64_t sid;
  static std::map<std::string, std::string> titles;
  std::string savedPattern;
};

test::TMarketSim* ShopPages::sim = nullptr;
std::int64_t ShopPages::sid = 0;
std::map<std::string, std::string> ShopPages::titles;

TEST_F(ShopPages, ReadsUntilAPageAddsNothingNew) {
  TItemWeb web;
  tItemUrlList items;
  std::vector<std::pair<int, int>> pages;
  int asked =
      GetShopPages(web, sid, "", 1, 9999, items, [&](int page, int added, const tItemUrlList&) {
        pages.emplace_back(page, added);
        return true;
      });
  EXPECT_EQ(asked, 4);
  // 45 items give 20, 20 and 5; page 4 repeats page 3, adds 0 and ends the loop, so four pages are
  // asked for.
  EXPECT_EQ(pages, (std::vector<std::pair<int, int>>{{1, 20}, {2, 20}, {3, 5}, {4, 0}}));
  EXPECT_EQ(PagesServed(), 4);
  ASSERT_EQ(items.Count(), 45);
  // Every item of the shop once, each with its text link's title.
  for (const auto& item : items.Items()) EXPECT_EQ(item.Text, titles[item.ItemID]) << item.ItemID;
  std::set<std::string> ids;
  for (const auto& item : items.Items()) ids.insert(item.ItemID);
  // As many distinct ids as catalogue titles means no item was added twice.
  EXPECT_EQ(ids.size(), titles.size());
}

TEST_F(ShopPages, FirstPageThreeLastPageThreeFetchesOnePage) {
  TItemWeb web;
  tItemUrlList items;
  // The return value counts the pages asked for; with first and last both 3, only page 3 is
  // fetched.
  EXPECT_EQ(GetShopPages(web, sid, "", 3, 3, items, nullptr), 1);
  EXPECT_EQ(PagesServed(), 1);
  // Its five items and the best seller that later pages recommend.
  EXPECT_EQ(items.Count(), 6);
}

TEST_F(ShopPages, PageThatCannotBeFetchedEndsTheLoopAndKeepsWhatWasFound) {
  TItemWeb web;
  tItemUrlList items;
  std::vector<int> added;
  // After the first page the callback installs a 500 fault on every /shop/ path and returns true
  // because Control succeeded, so the loop goes on to page 2.
  int asked = GetShopPages(web, sid, "", 1, 9999, items, [&](int, int n, const tItemUrlList&) {
    added.push_back(n);
    // From the second page on the site fails.
    return sim->Control(R"({"fault":{"path":"/shop/","status":500}})");
  });
  EXPECT_EQ(asked, 2);
  // The failed page reaches the callback with -1 added, and the loop ends after it.
  EXPECT_EQ(added, (std::vector<int>{20, -1}));
  EXPECT_EQ(items.Count(), 20);
}

TEST_F(ShopPages, StopEndsTheLoopAfterThePageBeingRead) {
  TItemWeb web;
  tItemUrlList items;
  // A callback returning false after page 1 ends the loop with one page asked for and its 20 items
  // kept.
  EXPECT_EQ(GetShopPages(web, sid, "", 1, 9999, items,
                         [](int, int, const tItemUrlList&) { return false; }),
            1);
  EXPECT_EQ(items.Count(), 20);
}

TEST_F(ShopPages, KeywordWithSpacesAndChineseSelectsItems) {
  // Two words of one title, in the order the title has them.
  std::string title = titles.begin()->second;
  size_t space = title.find(' ');
  ASSERT_NE(space, std::string::npos) << title;
  std::string first = title.substr(0, space);
  std::string rest = title.substr(space + 1);
  // The second word runs up to the next space or to the end of the title when there is none.
  std::string second = rest.substr(0, rest.find(' '));
  // The leading and trailing spaces test that EncodeShopKeyword copes with extra blanks around the
  // words.
  std::string keyword = " " + first + " " + second + " ";

  size_t expected = 0;
  // The expected count takes every title holding both words anywhere, in either order.
  for (const auto& [id, t] : titles)
    if (t.find(first) != std::string::npos && t.find(second) != std::string::npos) ++expected;

  TItemWeb web;
  tItemUrlList items;
  // The count of pages asked for is ignored; only the items found matter here.
  GetShopPages(web, sid, EncodeShopKeyword(keyword), 1, 9999, items, nullptr);
  EXPECT_EQ(static_cast<size_t>(items.Count()), expected) << keyword;
  for (const auto& item : items.Items()) {
    EXPECT_NE(item.Text.find(first), std::string::npos) << item.Text;
    EXPECT_NE(item.Text.find(second), std::string::npos) << item.Text;
  }
}

}  // namespace
