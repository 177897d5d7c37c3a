#include <gtest/gtest.h>

#include "PublishFixture.h"
#include "publish/ShopAuth.h"

using namespace vistrel;

namespace {

class ShopsTest : public test::PublishTest {
 protected:
  bool Authorize(const std::string& session, const std::string& reauthorize = {}) {
    auto client = Shop.Client();
    Error.clear();
    return AuthorizeShop(*Store.Db.Data, *client, "23456789", session, "2999-05-06 07:08:09",
                         reauthorize, Added, &Error);
  }
  std::vector<TOwnShop> Shops() {
    std::vector<TOwnShop> shops;
    EXPECT_TRUE(ListOwnShops(*Store.Db.Data, shops, true));
    return shops;
  }
  TOwnShop Added;
  std::string Error;
};

// The platform names the shop a session belongs to; a second session of that shop replaces
// the first (re-authorization), and the table holds the session only enciphered.
TEST_F(ShopsTest, ASessionIsKeptUnderItsShopAndReplacedByTheNext) {
  Shop.Nick = "第二家店";
  Shop.UserId = "7002";
  Shop.Session = "6aaa111";
  ASSERT_TRUE(Authorize("6aaa111")) << Error;
  Shop.Session = "6bbb222";
  ASSERT_TRUE(Authorize(" 6bbb222 ", "第二家店")) << Error;
  auto shops = Shops();
  ASSERT_EQ(shops.size(), 2u);  // the fixture's shop and this one
  EXPECT_EQ(shops[1].nick, "第二家店");
  EXPECT_EQ(shops[1].user_id, "7002");
  EXPECT_EQ(shops[1].session, "6bbb222");
  EXPECT_EQ(shops[1].appkey, "23456789");
  EXPECT_EQ(shops[1].expires, "2999-05-06 07:08:09");
  EXPECT_FALSE(shops[1].added.empty());
  const int inClear = Store.Db.Data->conData.Db()
                          .execAndGet("SELECT count(*) FROM tOwnShop WHERE sessionkey LIKE "
                                      "'%6bbb222%' OR sessionkey LIKE '%6f00d%'")
                          .getInt();
  EXPECT_EQ(inClear, 0);
}

// Re-authorizing one shop with another shop's session is refused, both named; nothing changes.
TEST_F(ShopsTest, AnotherShopsSessionIsRefusedWhenReauthorizing) {
  Shop.Session = "6ccc333";
  EXPECT_FALSE(Authorize("6ccc333", "别人的店"));
  EXPECT_NE(Error.find("我的小店"), std::string::npos) << Error;
  EXPECT_NE(Error.find("别人的店"), std::string::npos) << Error;
  auto shops = Shops();
  ASSERT_EQ(shops.size(), 1u);
  EXPECT_EQ(shops[0].session, "6f00d");
}

// A session the platform refuses is not kept, with the platform's reason.
TEST_F(ShopsTest, ARefusedSessionIsNotKept) {
  EXPECT_FALSE(Authorize("6wrong"));
  EXPECT_NE(Error.find("Invalid session"), std::string::npos) << Error;
  EXPECT_EQ(Shops().size(), 1u);
}

// Removing a shop forgets what was published into it.
TEST_F(ShopsTest, RemovingAShopForgetsItsPublications) {
  AddItem("901");
  ASSERT_TRUE(Publish(Request({"901"}))) << Run.LastError();
  auto count = [&](const char* table) {
    return Store.Db.Data->conData.Db()
        .execAndGet(std::string("SELECT count(*) FROM ") + table)
        .getInt();
  };
  EXPECT_EQ(count("tPublication"), 1);
  EXPECT_GT(count("tPublishPicture"), 0);
  EXPECT_EQ(RemoveOwnShop(*Store.Db.Data, "我的小店"), 1);
  EXPECT_EQ(RemoveOwnShop(*Store.Db.Data, "我的小店"), 0);
  EXPECT_EQ(count("tPublication") + count("tPublishPicture"), 0);
}

}  // namespace
