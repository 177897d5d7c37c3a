// The REST endpoint of the running stand-in: signature, system parameters, limits, replies.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "ApiSign.h"
#include "SimClient.h"
#include "support/MarketSim.h"

namespace vistrel::test {
namespace {

// Drives the simulator's /router/rest endpoint. Bodies signed in advance check the signature
// algorithm against values computed independently, and the parameterized refusals change one
// parameter of a valid item.get call, before or after signing, and expect the platform's code.
// Other tests cover the timestamp window, per-key call limits (also under parallel threads), the
// /_stats counters and run-time control through sim.Control, and the shape of generated items.
// Each test starts its own TMarketSim. Most load small-catalogue.json with the timestamp check
// off, so the fixed timestamps in the prepared bodies are accepted.
const std::string kCatalogue = MARKETSIM_TEST_DATA "/small-catalogue.json";
// Dotted names ask for single sub-members. The reply must be cut down to them, for example
// location only with its city and each image only with its url.
const std::string kItemFields = "num_iid,title,price,location.city,item_img.url";

// The body a client sends for the fixed request; its sign was computed outside the code.
const std::string kFixedItemBody =
    "app_key=test-key&fields=num_iid%2Ctitle%2Cprice%2Clocation.city%2Citem_img.url&format=json"
    "&method=taobao.item.get&num_iid=1234567890&sign_method=md5"
    "&timestamp=2013-05-21+10%3A20%3A30&v=2.0&sign=006364804761F986AEC8606007CE2CD8";
// The nick contains a space sent as "+", so the server has to form-decode the values before
// checking the signature.
const std::string kFixedShopBody =
    "app_key=test-key&fields=sid%2Cnick%2Ctitle&format=json&method=taobao.shop.get"
    "&nick=%E6%B5%8B%E8%AF%95+%E5%BA%97%E9%93%BA&sign_method=md5"
    "&timestamp=2013-05-21+10%3A20%3A30&v=2.0&sign=954AE196B044A5773E1F98036BD3FEB4";

// --no-timestamp-check lets the fixed timestamps of the prepared bodies pass. Flags in `more` come
// last.
TMarketSimOptions FixtureOptions(std::vector<std::string> more = {}) {
  TMarketSimOptions o;
  o.ExtraArgs = {"--catalogue", kCatalogue, "--no-timestamp-check"};
  o.ExtraArgs.insert(o.ExtraArgs.end(), more.begin(), more.end());
  return o;
}

// Returns unsigned parameters; callers sign them through Signed or CallApi.
TApiParams ItemCall(const std::string& numIid, const std::string& appKey = "test-key") {
  TApiParams p = SystemParams("taobao.item.get", appKey);
  p["num_iid"] = numIid;
  p["fields"] = kItemFields;
  return p;
}

TEST(MarketSimRest, AcceptsARequestSignedOutside) {
  TMarketSim sim(FixtureOptions());
  auto res = PostForm(sim.Port(), kFixedItemBody);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  auto reply = ParseJson(res->body);
  ASSERT_TRUE(reply.IsObject()) << res->body;
  ASSERT_EQ(ErrorCode(reply), 0) << res->body;
  const auto& item = reply["item_get_response"]["item"];
  // Only the members asked for; list elements cut to their asked members.
  EXPECT_TRUE(item["num_iid"].IsInt64());
  EXPECT_EQ(item["num_iid"].GetInt64(), 1234567890);
  EXPECT_STREQ(item["price"].GetString(), "99.50");
  EXPECT_STREQ(item["title"].GetString(), "2013新款 韩版 修身 连衣裙");
  EXPECT_STREQ(item["location"]["city"].GetString(), "杭州");
  EXPECT_FALSE(item["location"].HasMember("state"));
  EXPECT_FALSE(item.HasMember("desc"));
  EXPECT_FALSE(item.HasMember("num"));
  const auto& imgs = item["item_imgs"]["item_img"];
  ASSERT_EQ(imgs.Size(), 2u);
  EXPECT_EQ(imgs[0].MemberCount(), 1u);
  // Catalogue image URLs are served under the simulator's /img/ path, with the original host kept
  // in the path.
  EXPECT_EQ(std::string(imgs[0]["url"].GetString()),
            sim.BaseUrl() + "/img/img01.taobaocdn.com/bao/uploaded/i1/1/T1one.jpg");

  res = PostForm(sim.Port(), kFixedShopBody);
  ASSERT_TRUE(res);
  auto shop = ParseJson(res->body);
  ASSERT_EQ(ErrorCode(shop), 0) << res->body;
  EXPECT_EQ(shop["shop_get_response"]["shop"]["sid"].GetInt64(), 1001);
  EXPECT_STREQ(shop["shop_get_response"]["shop"]["nick"].GetString(), "测试 店铺");
}

struct TRefusal {
  const char* Name;
  const char* Param;  // changed parameter ("" none)
  const char* Value;  // its new value ("" removes it)
  // With SignAfter set, the signature is valid, so the refusal comes from checking the changed
  // parameter itself. Without it, the mismatch gives 25.
  bool SignAfter;     // sign after the change (else the change breaks the signature)
  const char* Secret;
  int Code;
};

void PrintTo(const TRefusal& c, std::ostream* os) { *os << c.Name; }

class MarketSimRefusals : public testing::TestWithParam<TRefusal> {};

TEST_P(MarketSimRefusals, AnswerThePlatformsCode) {
  const TRefusal& c = GetParam();
  TMarketSim sim(FixtureOptions());
  TApiParams p = ItemCall("1234567890");
  auto change = [&](TApiParams& params) {
    // An empty Param means the call is sent unchanged and only the secret can differ.
    if (!*c.Param) return;
    // "<lower case>" is a marker value: it lowercases the existing value instead of replacing it.
    // The LowerCaseSign case uses it to show that the sign comparison is case-sensitive.
    if (std::string(c.Value) == "<lower case>") {
      for (char& ch : params[c.Param]) ch = static_cast<char>(std::tolower(ch));
    } else if (*c.Value)
      params[c.Param] = c.Value;
    else
      params.erase(c.Param);
  };
  if (c.SignAfter) change(p);
  p = Signed(p, c.Secret);
  if (!c.SignAfter) change(p);
  auto res = PostForm(sim.Port(), FormBody(p));
  ASSERT_TRUE(res);
  EXPECT_EQ(ErrorCode(ParseJson(res->body)), c.Code) << res->body;
}

// Each case's expected code pins one check. For example, a missing sign gives 24 while a wrong one
// gives 25, a missing key gives 28 while an unknown one gives 29, and a missing num_iid gives 40
// while an unknown one gives 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarketSimRefusals,
    testing::Values(
        TRefusal{"ChangedParameter", "num_iid", "2234567890", false, "test-secret", 25},
        TRefusal{"AddedParameter", "track_iid", "5", false, "test-secret", 25},
        TRefusal{"OtherSecret", "", "", true, "other-secret", 25},
        TRefusal{"LowerCaseSign", "sign", "<lower case>", false, "test-secret", 25},
        TRefusal{"NoSign", "sign", "", false, "test-secret", 24},
        TRefusal{"UnknownKey", "app_key", "nobody", true, "test-secret", 29},
        TRefusal{"NoKey", "app_key", "", true, "test-secret", 28},
        TRefusal{"UnknownMethod", "method", "taobao.items.get", true, "test-secret", 22},
        TRefusal{"OldVersion", "v", "1.0", true, "test-secret", 34},
        TRefusal{"XmlFormat", "format", "xml", true, "test-secret", 23},
        TRefusal{"HmacSign", "sign_method", "hmac", true, "test-secret", 41},
        TRefusal{"SlashedTimestamp", "timestamp", "2013/05/21 10:20:30", true, "test-secret", 31},
        TRefusal{"NoNumIid", "num_iid", "", true, "test-secret", 40},
        TRefusal{"UnknownItem", "num_iid", "99", true, "test-secret", 15}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MarketSimRest, RefusesTimestampsTenMinutesFromBeijingTime) {
  TMarketSimOptions o;
  o.ExtraArgs = {"--catalogue", kCatalogue};  // the check on
  TMarketSim sim(o);
  // With the check on, the fixed body's old timestamp is refused with 31.
  EXPECT_EQ(ErrorCode(ParseJson(PostForm(sim.Port(), kFixedItemBody)->body)), 31);
  for (auto [offset, code] :
       {std::pair{0, 0}, {-9 * 60, 0}, {9 * 60, 0}, {-11 * 60, 31}, {11 * 60, 31}}) {
    TApiParams p = ItemCall("1234567890");
    p["timestamp"] = marketsim::FormatBeijingTime(marketsim::EpochSecondsNow() + offset);
    EXPECT_EQ(ErrorCode(CallApi(sim.Port(), p, "test-secret")), code) << "offset " << offset;
  }
}

TEST(MarketSimRest, CallLimitGivesCode7AndCountsPerKey) {
  TMarketSim sim(FixtureOptions({"--call-limit", "2"}));
  // The first two calls are served under the limit of 2, and the third is refused with 7.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(ErrorCode(CallApi(sim.Port(), ItemCall("1234567890"), "test-secret")), 0);
  auto refused = CallApi(sim.Port(), ItemCall("1234567890"), "test-secret");
  EXPECT_EQ(ErrorCode(refused), 7);
  // spare-key has a limit of its own: one call.
  EXPECT_EQ(ErrorCode(CallApi(sim.Port(), ItemCall("1234567890", "spare-key"), "spare-secret")), 0);
  EXPECT_EQ(ErrorCode(CallApi(sim.Port(), ItemCall("1234567890", "spare-key"), "spare-secret")), 7);

  auto stats = ParseJson(sim.Get("/_stats"));
  ASSERT_TRUE(stats.IsObject());
  const auto& key = stats["keys"]["test-key"];
  // "requests" counts the refused call too, while "calls" counts only the two served ones. The
  // five posts from both keys give paths 5.
  EXPECT_EQ(key["requests"].GetInt64(), 3);
  EXPECT_EQ(key["calls"].GetInt64(), 2);
  EXPECT_EQ(key["errors"]["7"].GetInt64(), 1);
  EXPECT_EQ(stats["paths"]["/router/rest"].GetInt64(), 5);
  EXPECT_EQ(stats["methods"]["taobao.item.get"].GetInt64(), 3);

  // Resetting the counters lets the key call again; a limit set at run time applies at once.
  ASSERT_TRUE(sim.Control(R"({"reset_stats":true,"key_limits":{"test-key":1}})"));
  EXPECT_EQ(ErrorCode(CallApi(sim.Port(), ItemCall("1234567890"), "test-secret")), 0);
  EXPECT_EQ(ErrorCode(CallApi(sim.Port(), ItemCall("1234567890"), "test-secret")), 7);
  // A limit for a key the simulator does not know is refused.
  EXPECT_FALSE(sim.Control(R"({"key_limits":{"nobody":1}})"));
}

// Download workers share keys: the limit must hold exactly under parallel calls.
TEST(MarketSimRest, CallLimitHoldsUnderParallelCalls) {
  // 6 threads × 20 calls = 120 calls against a limit of 60, so exactly 60 must be served and 60
  // refused. Any other code, or an off-by-one under contention, fails the counts.
  TMarketSim sim(FixtureOptions({"--call-limit", "60"}));
  std::atomic<int> served{0}, limited{0}, other{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        int code = ErrorCode(CallApi(sim.Port(), ItemCall("1234567890"), "test-secret"));
        (code == 0 ? served : code == 7 ? limited : other)++;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(served, 60);
  EXPECT_EQ(limited, 60);
  EXPECT_EQ(other, 0);
  auto stats = ParseJson(sim.Get("/_stats"));
  // Every request is counted, served or refused.
  EXPECT_EQ(stats["keys"]["test-key"]["requests"].GetInt64(), 120);
}

TEST(MarketSimRest, GeneratedItemsLookLikeThePlatformsReplies) {
  // The default run has one shop with three items. The test asks for the second item with a wide
  // field list, sku, item_img and prop_img members included.
  TMarketSim sim;  // the default catalogue and key
  auto shops = sim.Catalogue();
  ASSERT_EQ(shops.size(), 1u);
  ASSERT_EQ(shops[0].ItemIds.size(), 3u);
  TApiParams p = SystemParams("taobao.item.get", TMarketSim::DefaultAppKey());
  p["num_iid"] = shops[0].ItemIds[1];
  p["fields"] =
      "num_iid,title,nick,type,desc,cid,price,num,list_time,location.state,location.city,"
      "has_invoice,has_showcase,sku.price,sku.quantity,sku.properties,item_img.id,item_img.url,"
      "item_img.position,prop_img.url,prop_img.properties,prop_img.position";
  auto reply = CallApi(sim.Port(), p, TMarketSim::DefaultAppSecret());
  ASSERT_EQ(ErrorCode(reply), 0);
  const auto& item = reply["item_get_response"]["item"];
  EXPECT_EQ(std::to_string(item["num_iid"].GetInt64()), shops[0].ItemIds[1]);
  EXPECT_TRUE(item["cid"].IsInt64());
  EXPECT_TRUE(item["num"].IsInt64());
  // Prices are strings with exactly two decimals, and list_time uses "YYYY-MM-DD hh:mm:ss".
  EXPECT_TRUE(std::regex_match(item["price"].GetString(), std::regex(R"(\d+\.\d\d)")));
  EXPECT_TRUE(std::regex_match(item["list_time"].GetString(),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  EXPECT_TRUE(item["has_invoice"].IsBool());
  EXPECT_TRUE(item["location"]["state"].IsString());
  EXPECT_STREQ(item["nick"].GetString(), shops[0].Nick.c_str());
  const auto& skus = item["skus"]["sku"];
  ASSERT_TRUE(skus.IsArray());
  ASSERT_GT(skus.Size(), 0u);
  EXPECT_TRUE(skus[0]["price"].IsString());
  EXPECT_TRUE(skus[0]["quantity"].IsInt64());
  // Generated items carry three main pictures and two property pictures, and the second property
  // picture is at position 2.
  EXPECT_EQ(item["item_imgs"]["item_img"].Size(), 3u);
  EXPECT_EQ(item["prop_imgs"]["prop_img"].Size(), 2u);
  EXPECT_TRUE(item["prop_imgs"]["prop_img"][0]["properties"].IsString());
  EXPECT_EQ(item["prop_imgs"]["prop_img"][1]["position"].GetInt64(), 2);
  // The generated description contains CRLF line breaks.
  EXPECT_NE(std::string(item["desc"].GetString()).find("\r\n"), std::string::npos);

  TApiParams shop = SystemParams("taobao.shop.get", TMarketSim::DefaultAppKey());
  shop["nick"] = shops[0].Nick;
  shop["fields"] = "sid,nick,title,shop_score";
  auto shopReply = CallApi(sim.Port(), shop, TMarketSim::DefaultAppSecret());
  ASSERT_EQ(ErrorCode(shopReply), 0);
  // shop.get must report the same sid that Catalogue() lists for the shop.
  EXPECT_EQ(std::to_string(shopReply["shop_get_response"]["shop"]["sid"].GetInt64()), shops[0].Sid);
  EXPECT_TRUE(shopReply["shop_get_response"]["shop"]["shop_score"]["item_score"].IsString());
}

}  // namespace
}  // namespace vistrel::test
