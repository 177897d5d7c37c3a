// Faults on request: each arrives as configured, from the control endpoint or the command line.
#include <gtest/gtest.h>

#include <chrono>

#include "SimClient.h"
#include "support/MarketSim.h"

namespace vistrel::test {
namespace {

// MARKETSIM_TEST_DATA must be a string literal, since it is joined to the file name at compile
// time.
const std::string kCatalogue = MARKETSIM_TEST_DATA "/small-catalogue.json";

// Replies go out uncompressed unless a test asks otherwise, so bodies can be read as they come.
TMarketSimOptions FixtureOptions(std::vector<std::string> more = {}) {
  // Starts from a fixed catalogue file with --no-timestamp-check and encoding none. The caller's
  // extra flags are appended after these.
  TMarketSimOptions o;
  o.ExtraArgs = {"--catalogue", kCatalogue, "--no-timestamp-check", "--encoding", "none"};
  o.ExtraArgs.insert(o.ExtraArgs.end(), more.begin(), more.end());
  return o;
}

// True only for a 200 whose body is a JSON object with item_get_response. Transport failures,
// other statuses, error replies and non-JSON bodies all give false.
bool ServesItem(const httplib::Result& res) {
  if (!res || res->status != 200) return false;
  auto reply = ParseJson(res->body);
  return reply.IsObject() && reply.HasMember("item_get_response");
}

// Form body for item.get, signed with the fixture's key and secret. The stats test below finds
// these calls counted under test-key.
std::string ItemBody(const std::string& numIid) {
  TApiParams p = SystemParams("taobao.item.get", "test-key");
  p["num_iid"] = numIid;
  p["fields"] = "num_iid,title,desc";
  return FormBody(Signed(p, "test-secret"));
}

// A client that leaves bodies as they come, like the program's own transport.
httplib::Result RawPost(int port, const std::string& body, int readTimeoutMs = 5000) {
  // A new client for each call, and so a new connection.
  httplib::Client client("127.0.0.1", port);
  // With decompression off, body holds the bytes exactly as sent, so tests can inflate or inspect
  // them themselves.
  client.set_decompress(false);
  client.set_read_timeout(std::chrono::milliseconds(readTimeoutMs));
  // Advertises gzip and deflate, so the server is free to compress.
  httplib::Headers headers = {{"Accept-Encoding", "gzip,deflate"}};
  return client.Post("/router/rest", headers, body, "application/x-www-form-urlencoded");
}

// The GET counterpart of RawPost, keeping httplib's default read timeout.
httplib::Result RawGet(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_decompress(false);
  return client.Get(path.c_str(), {{"Accept-Encoding", "gzip,deflate"}});
}

// One encoding rule: the name given in the control request, the header it must produce, and the
// zlib window bits needed to read the body.
struct TEncodingCase {
  const char* Name;    // as the rule names it
  const char* Header;  // Content-Encoding sent ("" none)
  int WindowBits;      // how zlib reads it (0: not compressed)
};

void PrintTo(const TEncodingCase& c, std::ostream* os) { *os << c.Name; }

class MarketSimEncodings : public testing::TestWithParam<TEncodingCase> {};

// Takes a plain reply as the baseline, then applies the encoding rule and posts the same call.
// Inflated with the case's window bits, the new body must equal the baseline byte for byte.
TEST_P(MarketSimEncodings, CompressTheReplyAsAsked) {
  const TEncodingCase& c = GetParam();
  TMarketSim sim(FixtureOptions());
  auto plain = RawPost(sim.Port(), ItemBody("1234567890"));
  ASSERT_TRUE(ServesItem(plain));
  // FixtureOptions passes --encoding none, so the baseline carries no Content-Encoding header.
  ASSERT_FALSE(plain->has_header("Content-Encoding"));

  // Sends {"fault":{"path":"/router/rest","encoding":"<Name>"}}.
  ASSERT_TRUE(sim.Control(std::string(R"({"fault":{"path":"/router/rest","encoding":")") + c.Name +
                          "\"}}"));
  auto res = RawPost(sim.Port(), ItemBody("1234567890"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Encoding"), c.Header);
  // A failed inflate becomes "<broken>", which can never equal a JSON body, so the comparison
  // fails with readable output.
  std::string body =
      c.WindowBits ? Inflate(res->body, c.WindowBits).value_or("<broken>") : res->body;
  EXPECT_EQ(body, plain->body);

  // Pictures too, once an encoding is named.
  ASSERT_TRUE(
      sim.Control(std::string(R"({"fault":{"path":"/img/","encoding":")") + c.Name + "\"}}"));
  auto picture = RawGet(sim.Port(), "/img/img01.taobaocdn.com/bao/uploaded/i1/1/T1one.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Encoding"), c.Header);
}

// Window bits follow zlib: 31 is 15 plus 16 for the gzip wrapper, 15 reads zlib-wrapped deflate,
// and -15 reads raw deflate. "deflate-raw" still sends the header "deflate", and "GZIP" is echoed
// in the header as written.
INSTANTIATE_TEST_SUITE_P(Cases, MarketSimEncodings,
                         testing::Values(TEncodingCase{"gzip", "gzip", 31},
                                         TEncodingCase{"GZIP", "GZIP", 31},
                                         TEncodingCase{"deflate", "deflate", 15},
                                         TEncodingCase{"deflate-raw", "deflate", -15},
                                         TEncodingCase{"none", "", 0}),
                         [](const auto& info) {
                           // Turns names into valid test names: "deflate-raw" becomes
                           // "deflate_raw", and "GZIP" stays as it is.
                           std::string n = info.param.Name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Omits --encoding none, so the server picks. The HTML page comes back gzipped to a client that
// accepts gzip, the picture is sent as is, and a client asking for identity gets no encoding.
TEST(MarketSimFaults, AutoEncodingFollowsAcceptEncodingForTextOnly) {
  TMarketSimOptions o;
  o.ExtraArgs = {"--catalogue", kCatalogue};
  TMarketSim sim(o);
  auto page = RawGet(sim.Port(), "/item.htm?id=1234567890");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Content-Encoding"), "gzip");
  EXPECT_TRUE(Inflate(page->body, 31).has_value());
  auto picture = RawGet(sim.Port(), "/img/img01.taobaocdn.com/bao/uploaded/i1/1/T1one.jpg");
  ASSERT_TRUE(picture);
  EXPECT_FALSE(picture->has_header("Content-Encoding"));
  httplib::Client client("127.0.0.1", sim.Port());
  client.set_decompress(false);
  auto asked = client.Get("/item.htm?id=1234567890", {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(asked);
  EXPECT_FALSE(asked->has_header("Content-Encoding"));
}

TEST(MarketSimFaults, BrokenBodyFailsToInflate) {
  TMarketSim sim(FixtureOptions());
  // The REST rule names no encoding and the page rule names deflate. The headers checked below are
  // gzip and deflate, and neither body inflates.
  ASSERT_TRUE(sim.Control(R"({"faults":[{"path":"/router/rest","broken_body":true},
                                        {"path":"/item.htm","broken_body":true,"encoding":"deflate"}]})"));
  auto res = RawPost(sim.Port(), ItemBody("1234567890"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
  EXPECT_FALSE(Inflate(res->body, 31).has_value());
  auto page = RawGet(sim.Port(), "/item.htm?id=1234567890");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Content-Encoding"), "deflate");
  EXPECT_FALSE(Inflate(page->body, 15).has_value());
}

// empty_body and non_json each carry times 1, so each replaces exactly one reply.
TEST(MarketSimFaults, ReplacedRepliesAreNotServed) {
  TMarketSim sim(FixtureOptions());
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/router/rest","empty_body":true,"times":1}})"));
  auto empty = RawPost(sim.Port(), ItemBody("1234567890"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_TRUE(empty->body.empty());

  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/router/rest","non_json":true,"times":1}})"));
  auto html = RawPost(sim.Port(), ItemBody("1234567890"));
  ASSERT_TRUE(html);
  EXPECT_EQ(html->status, 200);
  EXPECT_FALSE(html->body.empty());
  // Relies on ParseJson returning a null value for text that is not JSON.
  EXPECT_TRUE(ParseJson(html->body).IsNull());

  // Both rules were used up: the next call is served, and only it counts as a call.
  EXPECT_TRUE(ServesItem(RawPost(sim.Port(), ItemBody("1234567890"))));
  // The served call counts under test-key. The two replaced replies show up only in
  // faults_applied.
  auto stats = ParseJson(sim.Get("/_stats"));
  EXPECT_EQ(stats["keys"]["test-key"]["calls"].GetInt64(), 1);
  EXPECT_EQ(stats["faults_applied"].GetInt64(), 2);
}

TEST(MarketSimFaults, EmptyBodyUnderANamedEncodingSaysSo) {
  TMarketSim sim(FixtureOptions());
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/img/","empty_body":true,"encoding":"gzip"}})"));
  auto picture = RawGet(sim.Port(), "/img/img01.taobaocdn.com/bao/uploaded/i1/1/T1one.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Encoding"), "gzip");
  EXPECT_TRUE(picture->body.empty());
}

// inflate_mb 8 asks for a body under 64 KiB that inflates to 8 << 20 = 8388608 zero bytes. It is
// sent as gzip although the rule names no encoding.
TEST(MarketSimFaults, InflateMbSendsASmallBodyThatInflatesToThatSize) {
  TMarketSim sim(FixtureOptions());
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/img/","inflate_mb":8}})"));
  auto picture = RawGet(sim.Port(), "/img/img01.taobaocdn.com/bao/uploaded/i1/1/T1one.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Encoding"), "gzip");
  EXPECT_LT(picture->body.size(), 64u * 1024);
  auto inflated = Inflate(picture->body, 31);
  ASSERT_TRUE(inflated.has_value());
  EXPECT_EQ(*inflated, std::string(8 << 20, '\0'));
}

// At rate 0.25 over 200 requests about 50 should fail. The bounds 20 to 80 allow for chance. Rate
// 0, rate 1.5 and inflate_mb 0 are refused.
TEST(MarketSimFaults, RateAppliesToAShareOfTheRequests) {
  TMarketSim sim(FixtureOptions());
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/img/","status":500,"rate":0.25}})"));
  int failed = 0;
  for (int i = 0; i < 200; ++i) {
    auto picture = RawGet(sim.Port(), "/img/img01.taobaocdn.com/bao/uploaded/i1/1/T1one.jpg");
    ASSERT_TRUE(picture);
    failed += picture->status == 500;
  }
  EXPECT_GT(failed, 20);
  EXPECT_LT(failed, 80);
  EXPECT_FALSE(sim.Control(R"({"fault":{"status":500,"rate":0}})"));
  EXPECT_FALSE(sim.Control(R"({"fault":{"status":500,"rate":1.5}})"));
  EXPECT_FALSE(sim.Control(R"({"fault":{"inflate_mb":0}})"));
}

class MarketSimStatus : public testing::TestWithParam<int> {};

// A status rule on /img/ must change pictures only. The API call just after it is still served.
TEST_P(MarketSimStatus, ArrivesOnlyOnItsPath) {
  TMarketSim sim(FixtureOptions());
  ASSERT_TRUE(
      sim.Control(R"({"fault":{"path":"/img/","status":)" + std::to_string(GetParam()) + "}}"));
  auto picture = RawGet(sim.Port(), "/img/img01.taobaocdn.com/bao/uploaded/i1/1/T1one.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, GetParam());
  EXPECT_TRUE(ServesItem(RawPost(sim.Port(), ItemBody("1234567890"))));
}

INSTANTIATE_TEST_SUITE_P(Cases, MarketSimStatus, testing::Values(404, 500, 503));

// The rule is tied to one item and used once. The first call for 1234567890 gets error 15, another
// item is served, and a repeat call for the first item is served too.
TEST(MarketSimFaults, ErrorResponseForAChosenItem) {
  TMarketSim sim(FixtureOptions());
  ASSERT_TRUE(sim.Control(R"({"fault":{"item":"1234567890","error_code":15,
      "sub_code":"isv.item-is-delete:invalid-numIid","sub_msg":"宝贝已删除","times":1}})"));
  auto first = ParseJson(RawPost(sim.Port(), ItemBody("1234567890"))->body);
  ASSERT_EQ(ErrorCode(first), 15);
  EXPECT_STREQ(first["error_response"]["sub_code"].GetString(),
               "isv.item-is-delete:invalid-numIid");
  EXPECT_TRUE(ServesItem(RawPost(sim.Port(), ItemBody("2234567890"))));
  EXPECT_TRUE(ServesItem(RawPost(sim.Port(), ItemBody("1234567890"))));
}

// The rule asks for a 600000 ms stall, but --max-stall-ms 1500 caps it. A client reading for 300
// ms times out, while one that waits 60 s is served once the cap runs out.
TEST(MarketSimFaults, StallOutlastsTheClientButIsBounded) {
  TMarketSim sim(FixtureOptions({"--max-stall-ms", "1500"}));
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/router/rest","stall_ms":600000}})"));
  auto timedOut = RawPost(sim.Port(), ItemBody("1234567890"), 300);
  EXPECT_FALSE(timedOut);
  // The stand-in answers once its own limit has passed, whatever the rule asked for.
  EXPECT_TRUE(ServesItem(RawPost(sim.Port(), ItemBody("1234567890"), 60000)));
}

// LatencyMs delays every request by at least 250 ms. A rule on /router/rest with a 400 to 500 ms
// range then delays the API call by at least 400 ms.
TEST(MarketSimFaults, LatencyDelaysEveryRequest) {
  TMarketSimOptions o = FixtureOptions();
  o.LatencyMs = 250;
  TMarketSim sim(o);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(RawGet(sim.Port(), "/item.htm?id=1234567890"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));

  ASSERT_TRUE(
      sim.Control(R"({"fault":{"path":"/router/rest","latency_ms":400,"latency_max_ms":500}})"));
  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(RawPost(sim.Port(), ItemBody("1234567890")));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

// With --connect-latency-ms 300, the first request on a new connection takes at least 300 ms. A
// second request on the kept-alive client reuses that connection, leaving one connection from one
// host. A second client makes two, and reset_stats sets the count back to 0.
TEST(MarketSimFaults, ANewConnectionIsCountedByItsHostAndPaysItsSetUpOnce) {
  TMarketSim sim(FixtureOptions({"--connect-latency-ms", "300"}));
  auto connections = [&] {
    // Reads the total connection count and the number of distinct hosts from /_stats.
    auto stats = ParseJson(sim.Get("/_stats"));
    return std::make_pair(stats["connections"].GetInt64(),
                          stats["connections_by_host"].MemberCount());
  };
  httplib::Client kept("127.0.0.1", sim.Port());
  kept.set_keep_alive(true);
  auto timed = [](httplib::Client& client) {
    auto start = std::chrono::steady_clock::now();
    auto res = client.Get("/item.htm?id=1234567890");
    EXPECT_TRUE(res && res->status == 200);
    return std::chrono::steady_clock::now() - start;
  };
  EXPECT_GE(timed(kept), std::chrono::milliseconds(300));
  // The second request on the kept connection is not timed, since it should not pay the set-up
  // delay again.
  timed(kept);
  EXPECT_EQ(connections(), std::make_pair(int64_t{1}, rapidjson::SizeType{1}))
      << "the kept connection counts once";
  httplib::Client other("127.0.0.1", sim.Port());
  EXPECT_GE(timed(other), std::chrono::milliseconds(300));
  EXPECT_EQ(connections().first, 2);
  ASSERT_TRUE(sim.Control(R"({"reset_stats":true})"));
  EXPECT_EQ(connections().first, 0);
}

// A --fault flag is active from the first request. clear_faults then removes it.
TEST(MarketSimFaults, CommandLineRulesApplyFromTheStart) {
  TMarketSim sim(FixtureOptions({"--fault", R"({"path":"/router/rest","status":500})"}));
  auto res = RawPost(sim.Port(), ItemBody("1234567890"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  ASSERT_TRUE(sim.Control(R"({"clear_faults":true})"));
  EXPECT_TRUE(ServesItem(RawPost(sim.Port(), ItemBody("1234567890"))));
}

// One valid 500 rule, then three refused requests: clear_faults with an unknown key beside it, a
// rule with the unknown field stall, and text that is not JSON. The 500 still arrives, so the
// clear_faults in the first refused request was not applied.
TEST(MarketSimFaults, BadControlRequestsChangeNothing) {
  TMarketSim sim(FixtureOptions());
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/router/rest","status":500}})"));
  EXPECT_FALSE(sim.Control(R"({"clear_faults":true,"bogus":1})"));
  EXPECT_FALSE(sim.Control(R"({"fault":{"path":"/x","stall":5}})"));
  EXPECT_FALSE(sim.Control("not json"));
  EXPECT_EQ(RawPost(sim.Port(), ItemBody("1234567890"))->status, 500);
}

}  // namespace
}  // namespace vistrel::test
