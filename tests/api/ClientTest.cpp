/*
 * Checks the platform client against a TMarketSim: key choice and rotation, counting of uses and
 * errors, reply decoding, and transport failures. The fixture writes key rows straight into a test
 * data module and points ApiUrl at the simulator, restoring the old address in TearDown. ReadItem
 * is the common path: a tAppKeyInfo over AppKeyProvider picks a key, a TTaobaoClient sends with a
 * send budget, and the response parses the reply. Row reads the counters the client wrote to the
 * table, and SimRequests/SimPathRequests read the simulator's own request counts, so each test
 * checks both sides.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "api/AppKeyInfo.h"
#include "api/GetAppKey.h"
#include "api/ItemGet.h"
#include "api/ShopQuery.h"
#include "api/TaobaoClient.h"
#include "core/InstallConfig.h"
#include "core/SecretCipher.h"
#include "support/MarketSim.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

using TItemClient = TTaobaoClient<Titem_get_Send, Titem_get_respons>;

// Defaults to a row that is not usable and has no counts; Row returns it when the key is missing.
struct TKeyRow {
  bool IsOk = false;
  int UseCount = 0;
  int ErrCount = 0;
};

// The stand-in and a fresh key table, with the client pointed at the stand-in.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store.Opened);
    // DesKey is fixed before any row is written, so the secrets AddKey encrypts are all encrypted
    // under the same DesKey setting.
    InstallConfig().Set("DesKey", "0123456789ABCDEF");
    // InstallConfig is shared by every test, so the address is saved here and put back in
    // TearDown.
    savedApiUrl = InstallConfig().ApiUrl();
    InstallConfig().Set("ApiUrl", sim.RestUrl());
    shops = sim.Catalogue();
    ASSERT_FALSE(shops.empty());
    ASSERT_GE(shops[0].ItemIds.size(), 2u);
  }
  void TearDown() override { InstallConfig().Set("ApiUrl", savedApiUrl); }

  void AddKey(const std::string& appkey, const std::string& secret, int priority = 0) {
    TQuery q(store.Data->conData);
    // The select serves only to open the table's columns for Append and Post to add one new row.
    q.SetSql("select * from tAppKeyInfo where apiId=0");
    q.Open();
    q.Append();
    q.SetField("appkey", appkey);
    // The secret is stored the way the program stores it: encrypted and hex-encoded.
    q.SetField("appsecret", EncryptStrHex(secret));
    q.SetField("Priority", priority);
    q.SetField("IsOk", true);
    q.SetField("UseCount", 0);
    q.SetField("ErrCount", 0);
    q.Post();
  }
  void AddDefaultKey(int priority = 0) {
    AddKey(test::TMarketSim::DefaultAppKey(), test::TMarketSim::DefaultAppSecret(), priority);
  }
  // A key the stand-in knows; `limit` calls before code 7 (-1: none).
  void AddSimKey(const std::string& appkey, const std::string& secret, int limit, int priority) {
    // The simulator must learn the key first; with call_limit 0 it refuses the key with code 7
    // from the first call.
    ASSERT_TRUE(sim.Control(R"({"add_keys":[{"app_key":")" + appkey + R"(","app_secret":")" +
                            secret + R"(","call_limit":)" + std::to_string(limit) + "}]}"));
    AddKey(appkey, secret, priority);
  }

  TKeyRow Row(const std::string& appkey) {
    TQuery q(store.Data->conData);
    q.SetSql("select * from tAppKeyInfo where appkey=:k");
    q.SetParam("k", appkey);
    q.Open();
    // A missing row fails the test but still returns zero defaults, so the caller's own checks run
    // on.
    EXPECT_FALSE(q.IsEmpty()) << appkey;
    if (q.IsEmpty()) return {};
    return {q.FieldByName("IsOk").AsBool(), q.FieldByName("UseCount").AsInt32(),
            q.FieldByName("ErrCount").AsInt32()};
  }

  // Requests the stand-in saw from `appkey` at its REST address.
  int64_t SimRequests(const std::string& appkey) {
    rapidjson::Document stats;
    stats.Parse(sim.Get("/_stats").c_str());
    // -1 means the stats could not be read, which is kept apart from 0, the count for a key the
    // simulator never saw.
    if (stats.HasParseError() || !stats.HasMember("keys")) return -1;
    auto it = stats["keys"].FindMember(appkey.c_str());
    return it == stats["keys"].MemberEnd() ? 0 : it->value["requests"].GetInt64();
  }

  // Requests the stand-in saw at `path`, whatever their key.
  int64_t SimPathRequests(const std::string& path) {
    rapidjson::Document stats;
    stats.Parse(sim.Get("/_stats").c_str());
    if (stats.HasParseError() || !stats.HasMember("paths")) return -1;
    auto it = stats["paths"].FindMember(path.c_str());
    // Under "paths" each member is a plain integer count, not an object as under "keys".
    return it == stats["paths"].MemberEnd() ? 0 : it->value.GetInt64();
  }

  // Reads one item through a holder over the program's pool.
  int ReadItem(const std::string& numIid, int budget, Titem_get_respons& response,
               TItemClient** used = nullptr) {
    // The holder, client and reply live on in members after the call, so tests can still inspect
    // the chosen key, SendCount and the raw reply.
    holder = std::make_unique<tAppKeyInfo>(AppKeyProvider());
    // -1 when no usable key is found, before anything is sent.
    if (!holder->GetAppKeyInfo()) return -1;
    // The budget caps how many sends Execute may make across retries and key changes.
    client = std::make_unique<TItemClient>(holder.get(), budget);
    if (used) *used = client.get();
    Titem_get_Send request;
    request.num_iid = numIid;
    reply = client->Execute(request);
    // GetData is called even when Execute returned no reply; in the tests below it answers 1 for a
    // parsed item and 0 otherwise.
    return response.GetData(reply.get());
  }

  test::TTestDataModule store;
  test::TMarketSim sim;
  std::vector<test::TMarketSim::Shop> shops;
  std::string savedApiUrl;
  std::unique_ptr<tAppKeyInfo> holder;
  std::unique_ptr<TItemClient> client;
  std::unique_ptr<TJsonDocument> reply;
};

}  // namespace

TEST_F(ClientTest, ReadsTwoItemsInTurnIntoOneRecord) {
  AddDefaultKey();
  Titem_get_respons response;
  const auto& ids = shops[0].ItemIds;
  // 20 sends leaves room for every retry the client could make.
  ASSERT_EQ(ReadItem(ids[0], 20, response), 1);
  EXPECT_EQ(response.Item->num_iid, ids[0]);
  EXPECT_EQ(response.Item->nick, shops[0].Nick);
  EXPECT_FALSE(response.Item->title.empty());
  EXPECT_FALSE(response.Item->desc.empty());
  EXPECT_EQ(response.Item->item_imgs.size(), 3u);
  std::vector<std::string> firstUrls;
  for (const auto& img : response.Item->item_imgs) firstUrls.push_back(img->url);
  size_t firstProps = response.Item->prop_imgs.size();
  EXPECT_GT(firstProps, 0u);

  // The same response object is reused for the second item, so everything parsed from the first
  // must be replaced, not added to.
  ASSERT_EQ(ReadItem(ids[1], 20, response), 1);
  EXPECT_EQ(response.Item->num_iid, ids[1]);
  EXPECT_EQ(response.Item->item_imgs.size(), 3u);
  EXPECT_EQ(response.Item->prop_imgs.size(), firstProps);
  // No image URL may carry over from the first item.
  for (const auto& img : response.Item->item_imgs)
    EXPECT_EQ(std::count(firstUrls.begin(), firstUrls.end(), img->url), 0) << img->url;
  // Two successful reads count two uses against the one key.
  EXPECT_EQ(Row(test::TMarketSim::DefaultAppKey()).UseCount, 2);
}

class ReplyEncodingTest : public ClientTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReplyEncodingTest, CompressedRepliesAreInflated) {
  AddDefaultKey();
  // The simulator encodes the REST reply with the given encoding, and the client must still yield
  // the same item; "GZIP" checks that the name is matched regardless of case.
  ASSERT_TRUE(sim.Control(std::string(R"({"fault":{"path":"/router/rest","encoding":")") +
                          GetParam() + "\"}}"));
  Titem_get_respons response;
  ASSERT_EQ(ReadItem(shops[0].ItemIds[0], 20, response), 1);
  EXPECT_EQ(response.Item->num_iid, shops[0].ItemIds[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplyEncodingTest,
                         ::testing::Values("gzip", "GZIP", "deflate", "deflate-raw", "none"));

struct FaultCase {
  const char* name;
  // Spliced into a JSON object after `"path"`, so it must be valid member text.
  const char* rule;  // members of a fault rule on the REST address
  int postAnswer;    // PostData's answer
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& o, const FaultCase& c) { return o << c.name; }

class TransportFaultTest : public ClientTest, public ::testing::WithParamInterface<FaultCase> {};

// No reply counts nothing against the key and sends nothing more.
TEST_P(TransportFaultTest, NoReplyIsNoAnswer) {
  AddDefaultKey();
  // The fault rule applies to every request at the REST address, both the direct post and the
  // client's request below.
  ASSERT_TRUE(
      sim.Control(std::string(R"({"fault":{"path":"/router/rest",)") + GetParam().rule + "}}"));
  tAppKeyInfo keyHolder(AppKeyProvider());
  ASSERT_TRUE(keyHolder.GetAppKeyInfo());
  Titem_get_Send request;
  request.num_iid = shops[0].ItemIds[0];
  TParamList params;
  // The parameters are built and signed with the holder's key, just as the client would send them.
  request.GetParams(params, keyHolder);
  THttpBas http;
  std::string stream;
  // An empty body answers 0, while a broken compressed body, a 500 status or a stall past the
  // timeout answers -1; in every case the stream stays empty.
  EXPECT_EQ(http.PostData(params, stream), GetParam().postAnswer);
  EXPECT_EQ(stream, "");

  TItemClient itemClient(&keyHolder, 20);
  // A transport failure yields no reply, without a retry or a key change.
  EXPECT_EQ(itemClient.Execute(request), nullptr);
  TKeyRow row = Row(test::TMarketSim::DefaultAppKey());
  EXPECT_EQ(row.UseCount, 0);
  EXPECT_EQ(row.ErrCount, 0);
  EXPECT_EQ(SimPathRequests("/router/rest"), 2);  // one post, one Execute without a retry
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportFaultTest,
    ::testing::Values(FaultCase{"EmptyBody", R"("empty_body":true)", 0},
                      FaultCase{"BrokenGzip", R"("broken_body":true,"encoding":"gzip")", -1},
                      FaultCase{"BrokenDeflate", R"("broken_body":true,"encoding":"deflate")", -1},
                      FaultCase{"ServerError", R"("status":500)", -1},
                      FaultCase{"StallPastTheTimeOut", R"("stall_ms":7000)", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, UnreachableAddressAnswersMinusOne) {
  AddDefaultKey();
  // Nothing listens on port 1, so the connection fails.
  InstallConfig().Set("ApiUrl", "http://127.0.0.1:1/router/rest");
  Titem_get_respons response;
  // A key was found, so ReadItem gets past -1 and answers 0 from GetData over a missing reply; no
  // use is counted.
  EXPECT_EQ(ReadItem(shops[0].ItemIds[0], 20, response), 0);
  EXPECT_EQ(Row(test::TMarketSim::DefaultAppKey()).UseCount, 0);
  THttpBas http;
  std::string stream;
  EXPECT_EQ(http.GetFile("http://127.0.0.1:1/x.jpg", stream), -1);
}

TEST_F(ClientTest, GetFileAnswersTheSizeOrMinusOneForAnEmptyBody) {
  AddDefaultKey();
  Titem_get_respons response;
  ASSERT_EQ(ReadItem(shops[0].ItemIds[0], 20, response), 1);
  ASSERT_FALSE(response.Item->pic_url.empty());
  std::string url = response.Item->item_imgs[0]->url;
  ASSERT_EQ(url.rfind(sim.BaseUrl() + "/img/", 0), 0u) << url;
  THttpBas http;
  // GetFile appends to the string it is given rather than clearing it.
  std::string picture = "prefix";
  int size = http.GetFile(url, picture);
  // The answer equals the string's full length afterwards, which here includes the 6 prefix bytes.
  EXPECT_EQ(size, static_cast<int>(picture.size()));
  EXPECT_GT(size, 100);
  EXPECT_EQ(picture.rfind("prefix", 0), 0u);

  // The fault applies to every address under /img/.
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/img/","empty_body":true}})"));
  std::string empty;
  // An empty body answers -1 and leaves the string untouched.
  EXPECT_EQ(http.GetFile(url, empty), -1);
  EXPECT_EQ(empty, "");
}

TEST_F(ClientTest, RefusedKeyCountsAnErrorAndTheNextKeyIsUsed) {
  AddSimKey("31000001", "limited-secret", 0, 9);  // refused with 7 from the first call
  AddDefaultKey(1);
  Titem_get_respons response;
  TItemClient* used = nullptr;
  // The key with priority 9 is tried first; its refusal with code 7 counts one error, and the
  // client moves on to the priority-1 key.
  ASSERT_EQ(ReadItem(shops[0].ItemIds[0], 20, response, &used), 1);
  EXPECT_EQ(used->SendCount(), 1);
  TKeyRow refused = Row("31000001"), good = Row(test::TMarketSim::DefaultAppKey());
  EXPECT_EQ(refused.ErrCount, 1);
  EXPECT_EQ(refused.UseCount, 0);
  EXPECT_EQ(good.UseCount, 1);
  EXPECT_EQ(good.ErrCount, 0);
  // The holder ends up on the key that succeeded.
  EXPECT_EQ(holder->appkey(), test::TMarketSim::DefaultAppKey());
}

TEST_F(ClientTest, BudgetOfOneSendsOnce) {
  AddSimKey("31000001", "limited-secret", 0, 9);
  AddDefaultKey(1);
  Titem_get_respons response;
  // With a budget of 1 the refused key uses up the only send, so the default key is never tried
  // and there is no reply.
  EXPECT_EQ(ReadItem(shops[0].ItemIds[0], 1, response), 0);
  EXPECT_EQ(reply, nullptr);
  EXPECT_EQ(SimRequests("31000001"), 1);
  EXPECT_EQ(SimRequests(test::TMarketSim::DefaultAppKey()), 0);
  EXPECT_EQ(Row("31000001").ErrCount, 1);
}

// A wrong secret is refused with 25 every time: the same key is chosen again until the sixth
// error of the day rests it, and then there is no key left.
TEST_F(ClientTest, AlwaysRefusedKeyIsRetriedUntilExhausted) {
  // The simulator knows the default appkey but not this secret, so every signed request is
  // refused.
  AddKey(test::TMarketSim::DefaultAppKey(), "wrong-secret");
  Titem_get_respons response;
  TItemClient* used = nullptr;
  EXPECT_EQ(ReadItem(shops[0].ItemIds[0], 20, response, &used), 0);
  EXPECT_EQ(reply, nullptr);
  // Six sends, all with the same key, before it is marked unusable.
  EXPECT_EQ(used->SendCount(), 6);
  EXPECT_EQ(SimRequests(test::TMarketSim::DefaultAppKey()), 6);
  TKeyRow row = Row(test::TMarketSim::DefaultAppKey());
  // After six errors the key is no longer usable and no use was counted.
  EXPECT_FALSE(row.IsOk);
  EXPECT_EQ(row.ErrCount, 6);
  EXPECT_EQ(row.UseCount, 0);
  EXPECT_TRUE(store.Log.Contains("获取淘宝接口密钥失败，无可用淘宝接口密钥！"));
}

TEST_F(ClientTest, OtherErrorCodeCountsOneUseAndReachesTheCaller) {
  AddDefaultKey();
  Titem_get_respons response;
  EXPECT_EQ(ReadItem("999999999999", 20, response), 0);  // not in the catalogue
  ASSERT_NE(reply, nullptr);
  TResponseBas probe;
  // TResponseBas reads the platform's error code from the raw reply the client passed through.
  EXPECT_EQ(probe.GetErrorCode(reply.get()), 15);
  TKeyRow row = Row(test::TMarketSim::DefaultAppKey());
  // A code other than the refusal codes counts as a use, not an error, keeps the key usable and is
  // not retried.
  EXPECT_EQ(row.UseCount, 1);
  EXPECT_EQ(row.ErrCount, 0);
  EXPECT_TRUE(row.IsOk);
  EXPECT_EQ(SimRequests(test::TMarketSim::DefaultAppKey()), 1);
}

TEST_F(ClientTest, ReplyThatIsNotJsonCountsAUseAndAnswersNone) {
  AddDefaultKey();
  // An HTML page with status 200 in place of the reply.
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/router/rest","non_json":true}})"));
  Titem_get_respons response;
  // The request did reach the platform, so a use is counted, but no reply is given.
  EXPECT_EQ(ReadItem(shops[0].ItemIds[0], 20, response), 0);
  EXPECT_EQ(reply, nullptr);
  TKeyRow row = Row(test::TMarketSim::DefaultAppKey());
  EXPECT_EQ(row.UseCount, 1);
  EXPECT_EQ(row.ErrCount, 0);
}

TEST_F(ClientTest, ShopLookupByChineseNick) {
  AddDefaultKey();
  const std::string& nick = shops[0].Nick;
  // Confirms the nick has a non-ASCII byte, so its encoding in the query is exercised.
  ASSERT_TRUE(std::any_of(nick.begin(), nick.end(), [](char c) { return c & 0x80; })) << nick;
  // QueryShop takes the nick and a send budget and answers null on any failure.
  std::unique_ptr<tShop> shop = QueryShop(shops[0].Nick, 20);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(std::to_string(shop->sid), shops[0].Sid);
  EXPECT_EQ(shop->nick, shops[0].Nick);
  EXPECT_FALSE(shop->title.empty());
  EXPECT_EQ(Row(test::TMarketSim::DefaultAppKey()).UseCount, 1);
}

TEST_F(ClientTest, ShopLookupFailuresAnswerNone) {
  EXPECT_EQ(QueryShop(shops[0].Nick, 20), nullptr);  // no key at all
  EXPECT_TRUE(store.Log.Contains("获取淘宝接口密钥失败，无可用淘宝接口密钥！"));
  AddDefaultKey();
  // An unknown seller answers null but still counts as one use and no error.
  EXPECT_EQ(QueryShop("没有这个卖家 x", 20), nullptr);
  TKeyRow row = Row(test::TMarketSim::DefaultAppKey());
  EXPECT_EQ(row.UseCount, 1);
  EXPECT_EQ(row.ErrCount, 0);
}
