#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "support/CliRunner.h"

using namespace vistrel;

namespace {

// A store with an own shop whose session expires at `expires` and two items: one the platform
// would take, one without a category.
class PublishCliTest : public ::testing::Test {
 protected:
  void Prepare(const std::string& expires) {
    ASSERT_EQ(cli.Run("shops list"), 0) << cli.Out;  // makes the store
    SQLite::Database db((cli.Data() / "Data.db").string(), SQLite::OPEN_READWRITE);
    SQLite::Statement shop(db,
                           "INSERT INTO tOwnShop(nick,user_id,appkey,sessionkey,expires,added) "
                           "VALUES('我的小店','7001','12345678','00',?,'2024-01-01 00:00:00')");
    shop.bind(1, expires);
    shop.exec();
    db.exec(
        "INSERT INTO tItem(num_iid,title,cid,price,num,description,ItemTag) VALUES"
        "('101','好宝贝',50010850,12.5,3,'<p>说明</p>','春'),"
        "('102','没有类目的宝贝',0,12.5,3,'<p>说明</p>','春')");
  }
  test::TCliRunner cli;
};

TEST_F(PublishCliTest, ShopsListSaysWhenASessionHasExpired) {
  Prepare("2001-02-03 04:05:06");
  ASSERT_EQ(cli.Run("shops list"), 0) << cli.Out;
  EXPECT_TRUE(cli.Has("我的小店\t12345678\t2001-02-03 04:05:06 已过期")) << cli.Out;
  ASSERT_EQ(cli.Run("shops list --json"), 0) << cli.Out;
  EXPECT_TRUE(cli.Has("\"expired\": true")) << cli.Out;
  EXPECT_FALSE(cli.Has("sessionkey")) << cli.Out;
}

// An expired session is said before any item is touched, and nothing is recorded.
TEST_F(PublishCliTest, AnExpiredSessionRefusesTheRun) {
  Prepare("2001-02-03 04:05:06");
  EXPECT_EQ(cli.Run("publish --shop 我的小店 --tag 春"), 1);
  EXPECT_TRUE(cli.Has("店铺 我的小店 的授权已于 2001-02-03 04:05:06 过期，请重新授权")) << cli.Out;
  SQLite::Database db((cli.Data() / "Data.db").string());
  EXPECT_EQ(db.execAndGet("SELECT count(*) FROM tPublication").getInt(), 0);
}

// --check lists each item with what the platform would refuse; the exit status says one fails.
TEST_F(PublishCliTest, CheckListsTheItemsAndWhyTheyCannotGo) {
  Prepare("2999-01-01 00:00:00");
  EXPECT_EQ(cli.RunApart("publish --shop 我的小店 --ids 101 102 --check"), 1) << cli.Err;
  EXPECT_NE(cli.Out.find("101\t可以发布"), std::string::npos) << cli.Out;
  EXPECT_NE(cli.Out.find("102\t不能发布\t-\t没有类目（cid）\t没有类目的宝贝"), std::string::npos)
      << cli.Out;
  EXPECT_EQ(cli.RunApart("publish --shop 我的小店 --ids 101 --check --json"), 0) << cli.Err;
  EXPECT_NE(cli.Out.find("\"status\": \"可以发布\""), std::string::npos) << cli.Out;
}

// Wrong input changes nothing and says what is wrong.
TEST_F(PublishCliTest, BadInputIsRefused) {
  Prepare("2999-01-01 00:00:00");
  const std::pair<const char*, int> cases[] = {
      {"publish --shop 我的小店 --ids 101 --mode soon", 2},
      {"publish --shop 我的小店", 2},
      {"publish --shop 别人的店 --ids 101", 1},
      {"publish --shop 我的小店 --ids 101 --mode 'at=2001-01-01 00:00:00'", 1},
      {"shops add --appkey 12345678 --session 6abc", 2},  // never on the command line
      {"shops add --appkey 99999999", 1},                 // a key not in the pool
      {"shops remove 别人的店", 1},
  };
  for (const auto& [args, status] : cases) EXPECT_EQ(cli.Run(args, "6abc\n"), status) << args << "\n" << cli.Out;
  EXPECT_EQ(cli.Run("publish --shop 别人的店 --ids 101"), 1);
  EXPECT_TRUE(cli.Has("没有授权的店铺 别人的店")) << cli.Out;
  EXPECT_EQ(cli.Run("shops add --appkey 99999999", "6abc\n"), 1);
  EXPECT_TRUE(cli.Has("接口ID 99999999 不在淘宝接口密钥中")) << cli.Out;
  SQLite::Database db((cli.Data() / "Data.db").string());
  EXPECT_EQ(db.execAndGet("SELECT count(*) FROM tOwnShop").getInt(), 1);
  EXPECT_EQ(db.execAndGet("SELECT count(*) FROM tPublication").getInt(), 0);
}

TEST_F(PublishCliTest, RemovingAShopAsksFirst) {
  Prepare("2999-01-01 00:00:00");
  EXPECT_EQ(cli.Run("shops remove 我的小店"), 1);  // no terminal: the answer is No
  EXPECT_EQ(cli.Run("--yes shops remove 我的小店"), 0) << cli.Out;
  ASSERT_EQ(cli.Run("shops list"), 0);
  EXPECT_FALSE(cli.Has("我的小店")) << cli.Out;
}

}  // namespace
