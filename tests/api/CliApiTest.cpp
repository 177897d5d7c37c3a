#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "api/AppKeyStore.h"
#include "support/MarketSim.h"
#include "support/TempDir.h"

using namespace vistrel;

namespace {

// vistrel-cli over a fresh home and data folder, its API address at the stand-in when given.
struct TCli {
  explicit TCli(const std::string& apiUrl = {}) {
    if (!apiUrl.empty()) test::WriteFile(home / "vistrel.conf", "ApiUrl=" + apiUrl + "\n");
  }
  test::TTempDir home, data;
  std::string out;
  // `input` goes to standard input; standard error is kept apart from standard output unless
  // `mergeErr`.
  int Run(const std::string& args, const std::string& input = {}, bool mergeErr = true) {
    test::WriteFile(data / "stdin.txt", input);
    std::string cmd = std::string(VISTREL_BIN_DIR) + "/vistrel-cli --home " + home.Str() +
                      " --data " + data.Str() + " " + args + " < " + (data / "stdin.txt").string() +
                      (mergeErr ? " 2>&1" : " 2>/dev/null");
    return test::RunCommand(cmd, &out);
  }
  bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
};

rapidjson::Document ParseJson(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  EXPECT_FALSE(doc.HasParseError()) << text;
  return doc;
}

}  // namespace

TEST(CliKeys, AddListDeleteAndReset) {
  TCli cli;
  const std::string secret = "TopSecret-9731";
  ASSERT_EQ(cli.Run("keys add --appkey K1 --nick 甲 --priority 3", secret + "\n"), 0) << cli.out;
  EXPECT_FALSE(cli.Has(secret));
  ASSERT_EQ(cli.Run("keys add --appkey K2", "s2\n"), 0) << cli.out;

  ASSERT_EQ(cli.Run("keys list"), 0) << cli.out;
  EXPECT_TRUE(
      cli.Has("接口ID(AppKey)\t旺旺帐号\t优先级\t可用状态\t最后使用日期\t使用次数\t出错总次数"));
  EXPECT_TRUE(cli.Has("K1\t甲\t3\t1\t" + AppKeyToday() + "\t0\t0\n")) << cli.out;
  EXPECT_FALSE(cli.Has(secret));

  ASSERT_EQ(cli.Run("keys list --json", "", false), 0);
  rapidjson::Document keys = ParseJson(cli.out);
  ASSERT_TRUE(keys.IsArray());
  ASSERT_EQ(keys.Size(), 2u);
  EXPECT_STREQ(keys[1]["appkey"].GetString(), "K2");
  EXPECT_EQ(keys[1]["Priority"].GetInt(), 0);
  EXPECT_TRUE(keys[1]["IsOk"].GetBool());
  EXPECT_FALSE(keys[0].HasMember("appsecret"));
  EXPECT_EQ(test::ReadFile(cli.data / "Data.db").find(secret), std::string::npos);

  // Without --yes and without a terminal the question is answered No.
  EXPECT_EQ(cli.Run("keys delete K2"), 1);
  EXPECT_TRUE(cli.Has("是否确定删除？"));
  EXPECT_EQ(cli.Run("--yes keys delete NOPE"), 1);
  ASSERT_EQ(cli.Run("--yes keys delete K2"), 0) << cli.out;
  ASSERT_EQ(cli.Run("keys list --json", "", false), 0);
  EXPECT_EQ(ParseJson(cli.out).Size(), 1u);

  ASSERT_EQ(cli.Run("keys reset"), 0) << cli.out;
}

struct BadKeyCase {
  const char* args;
  const char* input;
  const char* warning;
};

class CliBadKeyTest : public ::testing::TestWithParam<BadKeyCase> {};

TEST_P(CliBadKeyTest, RefusesAndStoresNothing) {
  TCli cli;
  EXPECT_EQ(cli.Run(GetParam().args, GetParam().input), 2) << cli.out;
  EXPECT_TRUE(cli.Has(GetParam().warning)) << cli.out;
  ASSERT_EQ(cli.Run("keys list --json", "", false), 0);
  EXPECT_EQ(ParseJson(cli.out).Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadKeyTest,
    ::testing::Values(BadKeyCase{"keys add", "abc\n", "请输入接口ID！"},
                      BadKeyCase{"keys add --appkey '  '", "abc\n", "请输入接口ID！"},
                      BadKeyCase{"keys add --appkey K", "", "请输入淘宝密钥！"},
                      BadKeyCase{"keys add --appkey K", "   \n", "请输入淘宝密钥！"},
                      BadKeyCase{"keys add --appkey K --priority 101", "abc\n", "101"}));

class CliCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shops = sim.Catalogue();
    ASSERT_FALSE(shops.empty());
    ASSERT_EQ(cli.Run("keys add --appkey " + test::TMarketSim::DefaultAppKey(),
                      test::TMarketSim::DefaultAppSecret() + "\n"),
              0)
        << cli.out;
  }
  test::TMarketSim sim;
  TCli cli{sim.RestUrl()};
  std::vector<test::TMarketSim::Shop> shops;
};

TEST_F(CliCallsTest, ItemGetPrintsTheParsedItem) {
  const std::string& id = shops[0].ItemIds[0];
  ASSERT_EQ(cli.Run("item get " + id, "", false), 0) << cli.out;
  rapidjson::Document item = ParseJson(cli.out);
  ASSERT_TRUE(item.IsObject());
  EXPECT_EQ(item["num_iid"].GetString(), id);
  EXPECT_EQ(item["nick"].GetString(), shops[0].Nick);
  EXPECT_TRUE(item["price"].IsNumber());
  EXPECT_EQ(item["item_imgs"]["item_img"].Size(), 3u);
  EXPECT_TRUE(item["location"].IsObject());

  ASSERT_EQ(cli.Run("keys list --json", "", false), 0);
  EXPECT_EQ(ParseJson(cli.out)[0]["UseCount"].GetInt(), 1);
}

TEST_F(CliCallsTest, ItemGetFailures) {
  EXPECT_EQ(cli.Run("item get 12x"), 2);
  EXPECT_EQ(cli.Run("item get 999999999999"), 1);
  EXPECT_TRUE(cli.Has("error 15")) << cli.out;
  ASSERT_EQ(cli.Run("--yes keys delete " + test::TMarketSim::DefaultAppKey()), 0);
  EXPECT_EQ(cli.Run("item get " + shops[0].ItemIds[0]), 1);
  EXPECT_TRUE(cli.Has("获取淘宝接口密钥失败，无可用淘宝接口密钥！")) << cli.out;
}

TEST_F(CliCallsTest, ShopPrintsTheShop) {
  ASSERT_EQ(cli.Run("shop '" + shops[0].Nick + "'", "", false), 0) << cli.out;
  rapidjson::Document shop = ParseJson(cli.out);
  ASSERT_TRUE(shop.IsObject());
  EXPECT_EQ(std::to_string(shop["sid"].GetInt64()), shops[0].Sid);
  EXPECT_TRUE(shop["shop_score"].IsObject());
  EXPECT_EQ(cli.Run("shop 没有这个卖家"), 1);
}
