/*
 * Drives the command-line program through TCliRunner and checks exit codes, printed text and what
 * lands in the data store. Runs show 0 for success, 1 for a refusal or a failed call, and 2 for
 * input that is rejected before anything is stored. The key tests read `keys list --json` back
 * after each step to see the stored rows. CliCallsTest points the runner at a TMarketSim, so item
 * and shop lookups go through a real key and network calls.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "api/AppKeyStore.h"
#include "core/Query.h"
#include "core/dmData.h"
#include "support/CliRunner.h"
#include "support/MarketSim.h"

using namespace vistrel;

namespace {

// A parse error is reported with the offending text but does not stop the test, so callers still
// get a document and must check its type themselves.
rapidjson::Document ParseJson(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  EXPECT_FALSE(doc.HasParseError()) << text;
  return doc;
}

}  // namespace

TEST(CliKeys, AddListDeleteAndReset) {
  test::TCliRunner cli;
  // The secret goes in on standard input, never as an argument, and no later output may echo it
  // back.
  const std::string secret = "TopSecret-9731";
  ASSERT_EQ(cli.Run("keys add --appkey 11111111 --nick 甲 --priority 3", secret + "\n"), 0)
      << cli.Out;
  EXPECT_FALSE(cli.Has(secret));
  ASSERT_EQ(cli.Run("keys add --appkey 22222222", "s2\n"), 0) << cli.Out;

  ASSERT_EQ(cli.Run("keys list"), 0) << cli.Out;
  EXPECT_TRUE(
      cli.Has("接口ID(AppKey)\t旺旺帐号\t优先级\t可用状态\t最后使用日期\t使用次数\t出错总次数"));
  // A fresh key lists as usable (1), dated today, with zero uses and zero errors; the nick column
  // follows the appkey.
  EXPECT_TRUE(cli.Has("11111111\t甲\t3\t1\t" + AppKeyToday() + "\t0\t0\n")) << cli.Out;
  EXPECT_FALSE(cli.Has(secret));

  // The output must parse as a JSON array of rows in insertion order, so index 1 is the second key
  // added.
  ASSERT_EQ(cli.RunApart("keys list --json"), 0);
  rapidjson::Document keys = ParseJson(cli.Out);
  ASSERT_TRUE(keys.IsArray());
  ASSERT_EQ(keys.Size(), 2u);
  EXPECT_STREQ(keys[1]["appkey"].GetString(), "22222222");
  EXPECT_EQ(keys[1]["Priority"].GetInt(), 0);
  EXPECT_TRUE(keys[1]["IsOk"].GetBool());
  // The JSON rows leave out the secret, and the database file must not hold it in plain text
  // either.
  EXPECT_FALSE(keys[0].HasMember("appsecret"));
  EXPECT_EQ(test::ReadFile(cli.Data() / "Data.db").find(secret), std::string::npos);

  // Without --yes and without a terminal the question is answered No.
  EXPECT_EQ(cli.Run("keys delete 22222222"), 1);
  EXPECT_TRUE(cli.Has("是否确定删除？"));
  // Deleting a key that is not stored fails with 1 even when confirmation is skipped.
  EXPECT_EQ(cli.Run("--yes keys delete 99999999"), 1);
  ASSERT_EQ(cli.Run("--yes keys delete 22222222"), 0) << cli.Out;
  ASSERT_EQ(cli.RunApart("keys list --json"), 0);
  EXPECT_EQ(ParseJson(cli.Out).Size(), 1u);

  ASSERT_EQ(cli.Run("keys reset"), 0) << cli.Out;
}

TEST(CliKeys, AKeyIsAddedOnceAndDeletedRowByRow) {
  test::TCliRunner cli;
  ASSERT_EQ(cli.Run("keys add --appkey 11111111 --nick 甲", "s1\n"), 0) << cli.Out;
  // The spaces around the appkey are trimmed before the duplicate check, so this is refused as a
  // copy of row 1 and the message names that row and its nick.
  EXPECT_EQ(cli.Run("keys add --appkey ' 11111111 '", "s2\n"), 1);
  EXPECT_TRUE(cli.Has("接口ID 11111111 已在第 1 行（旺旺帐号：甲），不能重复添加！")) << cli.Out;
  ASSERT_EQ(cli.RunApart("keys list --json"), 0);
  ASSERT_EQ(ParseJson(cli.Out).Size(), 1u);
}

TEST(CliKeys, AKeyStoredTwiceIsDeletedByItsRowNumber) {
  // A store from before keys were unique: one key in two rows, with different secrets.
  test::TCliRunner cli;
  ASSERT_EQ(cli.Run("keys add --appkey 11111111", "s1\n"), 0) << cli.Out;
  ASSERT_EQ(cli.Run("keys add --appkey 22222222", "s2\n"), 0) << cli.Out;
  {
    // The scope closes this direct connection before the runner opens the store again.
    TdmData data(cli.Data());
    ASSERT_TRUE(data.DataModuleCreate());
    TQuery q(data.conData);
    q.SetSql("update tAppKeyInfo set appkey='11111111' where appkey='22222222'");
    // ExecSql answers the number of rows changed, so exactly one row now carries the duplicated
    // appkey.
    ASSERT_EQ(q.ExecSql(), 1);
  }
  ASSERT_EQ(cli.RunApart("keys list --json"), 0);
  rapidjson::Document keys = ParseJson(cli.Out);
  ASSERT_EQ(keys.Size(), 2u);
  ASSERT_STREQ(keys[1]["appkey"].GetString(), "11111111");
  const int second = keys[1]["apiId"].GetInt();

  // When a key matches two rows, delete by key refuses and points to `--id` with the row numbers
  // it could mean.
  EXPECT_EQ(cli.Run("--yes keys delete 11111111"), 1);
  EXPECT_TRUE(cli.Has("--id")) << cli.Out;
  EXPECT_TRUE(cli.Has(std::to_string(second))) << cli.Out;
  ASSERT_EQ(cli.Run("--yes keys delete --id " + std::to_string(second)), 0) << cli.Out;
  ASSERT_EQ(cli.RunApart("keys list --json"), 0);
  keys = ParseJson(cli.Out);
  ASSERT_EQ(keys.Size(), 1u);
  EXPECT_NE(keys[0]["apiId"].GetInt(), second);
  // The row is gone, so a second delete by the same id fails; afterwards the key is unique and
  // delete by key works.
  EXPECT_EQ(cli.Run("--yes keys delete --id " + std::to_string(second)), 1);
  ASSERT_EQ(cli.Run("--yes keys delete 11111111"), 0) << cli.Out;
}

// One refused `keys add`: the arguments, the text piped to standard input, and a fragment the
// warning must contain.
struct BadKeyCase {
  const char* args;
  const char* input;
  const char* warning;
};

class CliBadKeyTest : public ::testing::TestWithParam<BadKeyCase> {};

TEST_P(CliBadKeyTest, RefusesAndStoresNothing) {
  test::TCliRunner cli;
  // Exit code 2 marks input rejected before any secret is asked for or stored.
  EXPECT_EQ(cli.Run(GetParam().args, GetParam().input), 2) << cli.Out;
  EXPECT_TRUE(cli.Has(GetParam().warning)) << cli.Out;
  ASSERT_EQ(cli.RunApart("keys list --json"), 0);
  EXPECT_EQ(ParseJson(cli.Out).Size(), 0u);
}

// Covers a missing or blank appkey, a secret that is absent or blank, a priority of 101, and an
// appkey that is not numeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadKeyTest,
    ::testing::Values(BadKeyCase{"keys add", "abc\n", "请输入接口ID！"},
                      BadKeyCase{"keys add --appkey '  '", "abc\n", "请输入接口ID！"},
                      BadKeyCase{"keys add --appkey 123", "", "请输入淘宝密钥！"},
                      BadKeyCase{"keys add --appkey 123", "   \n", "请输入淘宝密钥！"},
                      BadKeyCase{"keys add --appkey 123 --priority 101", "abc\n", "101"},
                      BadKeyCase{"keys add --appkey K1", "abc\n", "“K1”不是"}));

TEST(CliKeys, UnknownCodePageStopsEveryCommandBeforeAnySecretIsStored) {
  test::TCliRunner cli;
  ASSERT_EQ(cli.Run("keys list"), 0) << cli.Out;  // the first start writes vistrel.conf
  std::string conf = test::ReadFile(cli.Home() / "vistrel.conf");
  // 12 and 13 are the lengths of the two settings being swapped.
  conf.replace(conf.find("CodePage=GBK"), 12, "CodePage=NOPE");
  test::WriteFile(cli.Home() / "vistrel.conf", conf);
  // With an unknown code page every command stops with 1 and names the bad setting, so the secret
  // is never written.
  EXPECT_EQ(cli.Run("keys add --appkey 11111111", "TopSecret-9731\n"), 1);
  EXPECT_TRUE(cli.Has("CodePage=NOPE")) << cli.Out;
  EXPECT_EQ(cli.Run("keys list"), 1);

  conf.replace(conf.find("CodePage=NOPE"), 13, "CodePage=GBK");
  test::WriteFile(cli.Home() / "vistrel.conf", conf);
  ASSERT_EQ(cli.RunApart("keys list --json"), 0);
  EXPECT_EQ(ParseJson(cli.Out).Size(), 0u);
}

TEST(CliKeys, ASecretTheCodePageCannotHoldIsRefused) {
  test::TCliRunner cli;
  // The message must name the GBK code page, and nothing is stored.
  EXPECT_EQ(cli.Run("keys add --appkey 11111111", "key\xF0\x9F\x98\x80\n"), 1);
  EXPECT_TRUE(cli.Has("GBK")) << cli.Out;
  ASSERT_EQ(cli.RunApart("keys list --json"), 0);
  EXPECT_EQ(ParseJson(cli.Out).Size(), 0u);
}

class CliCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shops = sim.Catalogue();
    ASSERT_FALSE(shops.empty());
    // UseMarketSim has to succeed before any test runs; the tests below rely on the default
    // simulator key being stored by it.
    ASSERT_TRUE(cli.UseMarketSim(sim)) << cli.Out;
  }
  test::TMarketSim sim;
  test::TCliRunner cli;
  std::vector<test::TMarketSim::Shop> shops;
};

TEST_F(CliCallsTest, ItemGetPrintsTheParsedItem) {
  const std::string& id = shops[0].ItemIds[0];
  ASSERT_EQ(cli.RunApart("item get " + id), 0) << cli.Out;
  rapidjson::Document item = ParseJson(cli.Out);
  ASSERT_TRUE(item.IsObject());
  EXPECT_EQ(item["num_iid"].GetString(), id);
  EXPECT_EQ(item["nick"].GetString(), shops[0].Nick);
  EXPECT_TRUE(item["price"].IsNumber());
  EXPECT_EQ(item["item_imgs"]["item_img"].Size(), 3u);
  EXPECT_TRUE(item["location"].IsObject());

  ASSERT_EQ(cli.RunApart("keys list --json"), 0);
  // One successful lookup counts exactly one use against the key.
  EXPECT_EQ(ParseJson(cli.Out)[0]["UseCount"].GetInt(), 1);
}

TEST_F(CliCallsTest, ItemGetFailures) {
  // A malformed id is rejected as input (2); an id the simulator does not know reaches it and
  // fails with its error code 15 (1).
  EXPECT_EQ(cli.Run("item get 12x"), 2);
  EXPECT_EQ(cli.Run("item get 999999999999"), 1);
  EXPECT_TRUE(cli.Has("error 15")) << cli.Out;
  // Deleting the only key leaves no usable key, so the next lookup fails with the no-key message.
  ASSERT_EQ(cli.Run("--yes keys delete " + test::TMarketSim::DefaultAppKey()), 0);
  EXPECT_EQ(cli.Run("item get " + shops[0].ItemIds[0]), 1);
  EXPECT_TRUE(cli.Has("获取淘宝接口密钥失败，无可用淘宝接口密钥！")) << cli.Out;
}

TEST_F(CliCallsTest, ShopPrintsTheShop) {
  ASSERT_EQ(cli.RunApart("shop '" + shops[0].Nick + "'"), 0) << cli.Out;
  rapidjson::Document shop = ParseJson(cli.Out);
  ASSERT_TRUE(shop.IsObject());
  // sid arrives as a JSON integer and is compared through its decimal text.
  EXPECT_EQ(std::to_string(shop["sid"].GetInt64()), shops[0].Sid);
  EXPECT_TRUE(shop["shop_score"].IsObject());
  EXPECT_EQ(cli.Run("shop 没有这个卖家"), 1);
}
