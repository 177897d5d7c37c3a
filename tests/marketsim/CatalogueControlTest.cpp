// A running stand-in's catalogue changed through /_control, as a shop changes between downloads.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "SimClient.h"
#include "support/MarketSim.h"

namespace vistrel::test {
namespace {

// Builds a signed item.get call with the default key and secret, asks for the five fields these
// tests read, and returns the parsed reply. Callers check ErrorCode before they index into
// item_get_response.
rapidjson::Document ItemGet(const TMarketSim& sim, const std::string& id) {
  TApiParams p = SystemParams("taobao.item.get", TMarketSim::DefaultAppKey());
  p["num_iid"] = id;
  p["fields"] = "num_iid,title,price,num,nick";
  return CallApi(sim.Port(), p, TMarketSim::DefaultAppSecret());
}

// Fetches page 1 of a shop's search page and converts it from GBK. It gathers every linked item id
// into a set, so order and repeated links to one item collapse. A page that fails conversion gives
// an empty set.
std::set<std::string> SearchedIds(TMarketSim& sim, const std::string& sid) {
  auto html = GbkToUtf8(sim.Get("/shop/" + sid + "/search.htm?pageNum=1")).value_or("");
  // Matches item.htm and detail.htm links whether id comes first in the query or after other
  // parameters. The ampersand may be written raw or HTML-escaped as &amp;. Group 1 holds the
  // digits.
  static const std::regex kLink(R"((?:item|detail)\.htm\?(?:[^"]*?&(?:amp;)?)?id=(\d+))");
  std::set<std::string> ids;
  for (std::sregex_iterator it(html.begin(), html.end(), kLink), end; it != end; ++it)
    ids.insert((*it)[1]);
  return ids;
}

TEST(MarketSimCatalogueControl, ItemsAreAddedChangedAndRemovedWhileRunning) {
  TMarketSim sim;
  const auto shop = sim.Catalogue().at(0);
  const auto& ids = shop.ItemIds;
  // The expected lists below are built from exactly three ids, so the first shop of the default
  // catalogue must have three.
  ASSERT_EQ(ids.size(), 3u);
  // One request with three parts: a new item copied from ids[0] under a fresh num_iid and title, a
  // new price, stock and title for ids[0], and the removal of ids[1].
  ASSERT_TRUE(sim.Control(R"({"add_items":{"shop":")" + shop.Nick + R"(","items":[{"copy_of":")" +
                          ids[0] + R"(","num_iid":777000001,"title":"新到的宝贝"}]},
      "change_items":[{"num_iid":")" + ids[0] + R"(","price":"9.90","num":5,"title":"降价了"}],
      "remove_items":[")" + ids[1] + R"("]})"));

  auto changed = ItemGet(sim, ids[0]);
  ASSERT_EQ(ErrorCode(changed), 0);
  const auto& item = changed["item_get_response"]["item"];
  EXPECT_STREQ(item["price"].GetString(), "9.90");
  EXPECT_EQ(item["num"].GetInt64(), 5);
  EXPECT_STREQ(item["title"].GetString(), "降价了");

  auto added = ItemGet(sim, "777000001");
  ASSERT_EQ(ErrorCode(added), 0);
  EXPECT_STREQ(added["item_get_response"]["item"]["title"].GetString(), "新到的宝贝");
  EXPECT_STREQ(added["item_get_response"]["item"]["nick"].GetString(), shop.Nick.c_str());

  auto removed = ItemGet(sim, ids[1]);
  // A removed item must answer with error code 15 and a sub code containing item-not-exist.
  EXPECT_EQ(ErrorCode(removed), 15);
  EXPECT_NE(std::string(removed["error_response"]["sub_code"].GetString()).find("item-not-exist"),
            std::string::npos);

  // The search page must agree with the API: the changed ids[0], the untouched ids[2] and the
  // added item are linked, and ids[1] is not.
  EXPECT_EQ(SearchedIds(sim, shop.Sid), (std::set<std::string>{ids[0], ids[2], "777000001"}));
  // Order is kept: surviving items stay where they were and the added item is appended at the end.
  EXPECT_EQ(sim.Catalogue().at(0).ItemIds,
            (std::vector<std::string>{ids[0], ids[2], "777000001"}));
}

// Each bad command also carries a valid price change to 0.01. If any part were applied before the
// bad part was refused, the price read back would differ.
TEST(MarketSimCatalogueControl, ABadCommandChangesNothing) {
  TMarketSim sim;
  const auto shop = sim.Catalogue().at(0);
  const std::string price =
      ItemGet(sim, shop.ItemIds[0])["item_get_response"]["item"]["price"].GetString();
  const std::string change = R"("change_items":[{"num_iid":")" + shop.ItemIds[0] +
                             R"(","price":"0.01"}])";
  // Bad parts, in order: removing an unknown id, adding to an unknown shop, adding an id the shop
  // already has, and reset_stats given the value 1.
  for (const std::string bad : {
           "{" + change + R"(,"remove_items":["999"]})",
           "{" + change + R"(,"add_items":{"shop":"nobody","items":[{"num_iid":5}]}})",
           "{" + change + R"(,"add_items":{"shop":")" + shop.Nick + R"(","items":[{"num_iid":)" +
               shop.ItemIds[2] + "}]}}",
           "{" + change + R"(,"reset_stats":1})",
       }) {
    EXPECT_FALSE(sim.Control(bad)) << bad;
    EXPECT_EQ(ItemGet(sim, shop.ItemIds[0])["item_get_response"]["item"]["price"].GetString(),
              price)
        << bad;
  }
  // The item list is unchanged as well, so no partial add or remove survived a refused command.
  EXPECT_EQ(sim.Catalogue().at(0).ItemIds, shop.ItemIds);
}

}  // namespace
}  // namespace vistrel::test
