// Publishing into the stand-in's own shops: the authorization page and its signed redirect,
// sessions, the five calls with the platform's limits, and what the shops then hold.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "ApiSign.h"
#include "Pictures.h"
#include "SimClient.h"
#include "SimText.h"
#include "support/MarketSim.h"

namespace vistrel::test {
namespace {

// Drives the simulated market server's publishing side over real sockets. A grant request returns
// a 302 whose Location carries a session and a signature; Grant reads that redirect from the raw
// HTTP head, and SessionOf keeps only the session. Publish then signs each call with that session
// and posts it as a form, or as multipart when it carries picture bytes. The PublishTest fixture
// starts a two-shop simulator for each test and grants a session for the first shop in SetUp. The
// tests cover session refusals, both sides of each parameter limit, per-shop storage read back
// through /_published, what the signature covers, malformed bodies, and fault rules together with
// /_stats.
const std::string kKey = "21000001";
// The grant test expects the redirect to be signed with this secret and not with other-secret, so
// it has to match the secret the simulator holds for kKey.
const std::string kSecret = "satgbdr2x9mu6j6t3a83v5i0f2z2a3j1";
// The callback already has a query (state=x1), so the grant's parameters must be appended after
// "&". Port 1 is never contacted because RawHead reads the 302 head without following it.
const std::string kCallback = "http://127.0.0.1:1/vistrel/authorized?state=x1";

// Two shops with one catalogue item each. The --key argument registers a second app key, which the
// session tests use for a cross-key session and the grant test uses for the other-secret check.
// Flags in `more` are appended last, so a test can add settings such as the session lifetime.
TMarketSimOptions TwoShops(std::vector<std::string> more = {}) {
  TMarketSimOptions o;
  o.Shops = 2;
  o.ItemsPerShop = 1;
  o.ExtraArgs = {"--encoding", "none", "--key", "other-key:other-secret"};
  o.ExtraArgs.insert(o.ExtraArgs.end(), more.begin(), more.end());
  return o;
}

// EVP_DecodeBlock counts padding as decoded zero bytes, so each trailing "=" is subtracted
// afterwards. For example, "YQ==" decodes to n = 3, minus two "=", leaving one byte "a". Invalid
// input returns an empty string.
std::string Base64Decode(const std::string& text) {
  // Decoded data is at most three quarters of the input length, so a buffer of the input size is
  // large enough.
  std::string out(text.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return {};
  out.resize(static_cast<size_t>(n) - std::count(text.end() - 2, text.end(), '='));
  return out;
}

// base64(raw MD5(K + P + S + secret)), computed here apart from the stand-in's code.
std::string ExpectedSign(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), md, &len, EVP_md5(), nullptr);
  // A 16-byte MD5 encodes to 24 base64 characters plus the NUL that EVP_EncodeBlock writes, so 32
  // bytes leaves room. The returned n excludes the NUL.
  unsigned char b64[32] = {};
  int n = EVP_EncodeBlock(b64, md, static_cast<int>(len));
  return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

// std::map iterates in key order, so the query comes out sorted (appkey, nick, redirect_uri). Only
// the values are URL-encoded; the keys are used as they are.
std::string Query(const std::map<std::string, std::string>& params) {
  std::string q;
  for (const auto& [k, v] : params) q += (q.empty() ? "" : "&") + k + "=" + marketsim::UrlEncode(v);
  return q;
}

// Status stays 0 when no HTTP status line was read, for example when the connection failed.
// Location and Params then stay empty.
struct TGrant {
  int Status = 0;
  std::string Location;
  std::map<std::string, std::string> Params;  // the Location's query, decoded
};

// The reply's head as it came: cpp-httplib's client decodes a Location header, which would hide
// how the stand-in encoded it.
std::string RawHead(int port, const std::string& target) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      // The loop reads until the peer closes or recv fails. A failed connect or a short send
      // leaves the reply empty.
      for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
    }
  }
  if (fd >= 0) close(fd);
  // Only the head is kept. When no blank line is found, find returns npos and substr returns the
  // whole reply.
  return reply.substr(0, reply.find("\r\n\r\n"));
}

// Sends /container/grant with the app key, the callback and the shop nick, then pulls out the
// status, the Location header and its decoded query.
TGrant Grant(int port, const std::string& nick, const std::string& appKey = kKey,
             const std::string& callback = kCallback) {
  const std::string head = RawHead(
      port, "/container/grant?" +
                Query({{"appkey", appKey}, {"redirect_uri", callback}, {"nick", nick}}));
  TGrant g;
  std::smatch m;
  // Without a status line the default TGrant is returned, which every caller treats as a refusal.
  if (!std::regex_search(head, m, std::regex("^HTTP/1\\.1 (\\d+)"))) return g;
  g.Status = std::stoi(m[1]);
  // The header name is matched case-sensitively and only after a CRLF, so it never matches the
  // status line.
  if (std::regex_search(head, m, std::regex("\r\nLocation: ([^\r]*)"))) g.Location = m[1];
  // Everything after the first "?" is parsed, so Params also holds the callback's own state=x1. An
  // unparseable query leaves Params empty through value_or, and a repeated key keeps its last
  // value.
  size_t q = g.Location.find('?');
  if (q != std::string::npos)
    for (const auto& [k, v] : marketsim::ParseForm(g.Location.substr(q + 1)).value_or(
             marketsim::TParamList()))
      g.Params[k] = v;
  return g;
}

// operator[] inserts an empty value when the grant was refused, so callers see "" instead of an
// exception.
std::string SessionOf(int port, const std::string& nick, const std::string& appKey = kKey) {
  return Grant(port, nick, appKey).Params["top_session"];
}

// A JPEG of the stand-in's own making, grown to `size` bytes after its end marker.
std::string Jpeg(size_t size = 0, uint32_t seed = 1) {
  marketsim::TPictureFactory factory;
  // The 40x30 size is what the storage test later expects to see as "pixel". Different seeds give
  // different bytes, and so different MD5s, which lets the tests tell stored pictures apart.
  std::string bytes = *factory.Make({marketsim::TPictureFormat::Jpeg, 40, 30, seed}, "up");
  // Padding with zero bytes only grows the picture. A size at or below the natural size, including
  // the default 0, leaves it unchanged.
  if (size > bytes.size()) bytes.resize(size, '\0');
  return bytes;
}

// A signed call; byte parameters go as multipart parts outside the signature, the rest as
// fields of the same body (or a form when there are no bytes).
rapidjson::Document Publish(int port, const std::string& method, TApiParams params,
                            const std::map<std::string, std::string>& bytes = {},
                            const std::string& appKey = kKey,
                            const std::string& secret = kSecret) {
  // The system parameters come first and the caller's parameters overwrite them. The signature
  // then covers every text parameter, the session included.
  TApiParams all = SystemParams(method, appKey);
  for (auto& [k, v] : params) all[k] = v;
  all = Signed(all, secret);
  httplib::Client client("127.0.0.1", port);
  if (bytes.empty()) {
    auto res = client.Post("/router/rest", FormBody(all), "application/x-www-form-urlencoded");
    // A failed connection parses an empty body, so the returned document is not an object.
    return ParseJson(res ? res->body : "");
  }
  httplib::MultipartFormDataItems items;
  // Text fields become parts without a filename. Byte parts get a filename and a content type, and
  // only the byte parts are left out of `all` and so out of the signature.
  for (const auto& [k, v] : all) items.push_back({k, v, "", ""});
  for (const auto& [k, v] : bytes) items.push_back({k, v, "picture.jpg", "image/jpeg"});
  auto res = client.Post("/router/rest", items);
  return ParseJson(res ? res->body : "");
}

// Returns "" both for a successful reply and for an error without sub_code, so a case that expects
// "" accepts either one.
std::string SubCode(const rapidjson::Value& reply) {
  if (!reply.IsObject() || !reply.HasMember("error_response")) return "";
  const auto& e = reply["error_response"];
  return e.HasMember("sub_code") ? e["sub_code"].GetString() : "";
}

// A complete, valid item.add parameter set. The limit cases change one parameter at a time
// starting from here, so each refusal can be traced to that parameter. "onsale" matters because
// list_time is accepted only for items on sale.
TApiParams NewItem(const std::string& session) {
  return {{"session", session}, {"title", "测试宝贝"}, {"desc", "<p>描述</p>"},
          {"cid", "50010850"},  {"price", "9.90"},     {"num", "5"},
          {"type", "fixed"},    {"stuff_status", "new"}, {"location.state", "浙江"},
          {"location.city", "杭州"}, {"approve_status", "onsale"}};
}

// Returns "" on any failure, which lets callers assert it is non-empty before using it as num_iid.
std::string AddItem(int port, const std::string& session) {
  auto reply = Publish(port, "taobao.item.add", NewItem(session));
  if (!reply.IsObject() || !reply.HasMember("item_add_response")) return "";
  return std::to_string(reply["item_add_response"]["item"]["num_iid"].GetInt64());
}

class PublishTest : public testing::Test {
 protected:
  void SetUp() override {
    shops = sim.Catalogue();
    // An assertion failing in SetUp stops the test before its body runs, so every test can rely on
    // having two shops and a session.
    ASSERT_EQ(shops.size(), 2u);
    session = SessionOf(sim.Port(), shops[0].Nick);
    ASSERT_FALSE(session.empty());
  }
  // `sim` is declared first, so it is constructed before SetUp reads its catalogue and port.
  TMarketSim sim{TwoShops()};
  std::vector<TMarketSim::Shop> shops;
  std::string session;
};

TEST_F(PublishTest, ContainerPageListsTheShopsAndRefusesAnUnknownKey) {
  httplib::Client client("127.0.0.1", sim.Port());
  auto page = client.Get(
      ("/container?" + Query({{"appkey", kKey}, {"redirect_uri", kCallback}})).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The page must name the app key it authorizes, offer a field named nick, and list each shop's
  // nick.
  EXPECT_NE(page->body.find("授权 " + kKey), std::string::npos);
  EXPECT_NE(page->body.find("name=\"nick\""), std::string::npos);
  for (const auto& shop : shops)
    EXPECT_NE(page->body.find(shop.Nick), std::string::npos) << shop.Nick;
  EXPECT_NE(page->body.find(">授权</button>"), std::string::npos);

  auto unknown = client.Get(
      ("/container?" + Query({{"appkey", "nobody"}, {"redirect_uri", kCallback}})).c_str());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
  EXPECT_NE(unknown->body.find("应用不存在"), std::string::npos);
  // An unknown key is refused at the grant step as well as on the page, and so is an unknown shop
  // nick.
  EXPECT_EQ(Grant(sim.Port(), shops[0].Nick, "nobody").Status, 400);
  EXPECT_EQ(Grant(sim.Port(), "没有这个店").Status, 400);
}

TEST(PublishGrant, RedirectKeepsTheCallbacksQueryAndIsSignedWithTheSecret) {
  TMarketSim sim(TwoShops({"--session-lifetime", "4321"}));
  const std::string nick = sim.Catalogue()[1].Nick;
  // The value is in milliseconds because the decoded "ts" field is compared in milliseconds.
  const int64_t before = marketsim::EpochSecondsNow() * 1000;
  TGrant g = Grant(sim.Port(), nick);
  ASSERT_EQ(g.Status, 302);
  // rfind(..., 0) == 0 tests for a prefix. The callback must stay verbatim, followed by top_appkey
  // and then top_parameters, in that order.
  EXPECT_EQ(g.Location.rfind(kCallback + "&top_appkey=" + kKey + "&top_parameters=", 0), 0u)
      << g.Location;
  EXPECT_EQ(g.Params["state"], "x1");
  // Values percent-encoded: base64's "+", "/" and "=" never appear as they are.
  EXPECT_TRUE(std::regex_search(g.Location, std::regex("top_parameters=[A-Za-z0-9%]+&")));
  // Together with the check above, only letters, digits and "%" may appear, so base64's "+", "/"
  // and "=" must be percent-encoded.
  EXPECT_TRUE(std::regex_search(g.Location, std::regex("top_sign=[A-Za-z0-9%]+$"))) << g.Location;
  const std::string p = g.Params["top_parameters"], s = g.Params["top_session"];
  EXPECT_TRUE(std::regex_match(s, std::regex("6[0-9a-f]{39}"))) << s;
  // The signature is taken over key + top_parameters (still base64) + session + secret. The next
  // check makes sure the other registered key's secret was not the one used.
  EXPECT_EQ(g.Params["top_sign"], ExpectedSign(kKey + p + s + kSecret));
  EXPECT_NE(g.Params["top_sign"], ExpectedSign(kKey + p + s + "other-secret"));

  // top_parameters is base64 of a form-encoded field list. Its expires_in echoes
  // --session-lifetime, and re_expires_in is "0".
  auto fields = marketsim::ParseForm(Base64Decode(p));
  ASSERT_TRUE(fields) << Base64Decode(p);
  std::map<std::string, std::string> f(fields->begin(), fields->end());
  EXPECT_EQ(f["visitor_nick"], nick);
  EXPECT_EQ(f["expires_in"], "4321");
  EXPECT_EQ(f["re_expires_in"], "0");
  EXPECT_GE(std::stoll(f["ts"]), before);
  // The session opens the shop it was granted for.
  auto seller = Publish(sim.Port(), "taobao.user.seller.get",
                        {{"session", s}, {"fields", "user_id,nick"}});
  ASSERT_EQ(ErrorCode(seller), 0);
  EXPECT_EQ(seller["user_seller_get_response"]["user"]["nick"].GetString(), nick);
  // visitor_id in the parameters must equal the user_id that taobao.user.seller.get reports for
  // the same session.
  EXPECT_EQ(std::to_string(seller["user_seller_get_response"]["user"]["user_id"].GetInt64()),
            f["visitor_id"]);
  // A second grant is another session.
  EXPECT_NE(SessionOf(sim.Port(), nick), s);
}

TEST_F(PublishTest, SessionsAreRefusedAsThePlatformDoes) {
  const std::string other = SessionOf(sim.Port(), shops[1].Nick);
  // This is a valid session for shop 0, but it was granted under other-key. Calls signed with kKey
  // must refuse it.
  const std::string otherKeys = SessionOf(sim.Port(), shops[0].Nick, "other-key");
  ASSERT_FALSE(otherKeys.empty());
  auto call = [&](const std::string& s) {
    TApiParams p{{"fields", "user_id,nick"}};
    if (!s.empty()) p["session"] = s;
    return Publish(sim.Port(), "taobao.user.seller.get", p);
  };
  struct {
    const char* Name;
    std::string Session;
    int Code;
    const char* SubCode;
  } cases[] = {{"missing", "", 26, ""},
               {"unknown", "6" + std::string(39, '0'), 27, "invalid-sessionkey"},
               {"another key's", otherKeys, 27, "invalid-sessionkey"},
               {"good", session, 0, ""}};
  for (const auto& c : cases) {
    auto reply = call(c.Session);
    EXPECT_EQ(ErrorCode(reply), c.Code) << c.Name;
    EXPECT_EQ(SubCode(reply), c.SubCode) << c.Name;
  }
  // One shop's sessions expire; the other shop's still work; then all.
  ASSERT_TRUE(sim.Control(R"({"expire_sessions":")" + shops[0].Nick + "\"}"));
  EXPECT_EQ(ErrorCode(call(session)), 27);
  EXPECT_EQ(SubCode(call(session)), "session-expired");
  EXPECT_EQ(ErrorCode(call(other)), 0);
  ASSERT_TRUE(sim.Control(R"({"expire_sessions":true})"));
  EXPECT_EQ(SubCode(call(other)), "session-expired");
  EXPECT_FALSE(sim.Control(R"({"expire_sessions":5})"));
  // Every publishing call checks the session.
  EXPECT_EQ(ErrorCode(Publish(sim.Port(), "taobao.item.add", NewItem(""))), 26);
  EXPECT_EQ(ErrorCode(Publish(sim.Port(), "taobao.picture.upload",
                              {{"image_input_title", "a.jpg"}}, {{"img", Jpeg()}})),
            26);
}

// Code 0 together with SubCode "" describes an accepted call.
struct TLimitCase {
  const char* Name;
  const char* Method;  // item.add, picture.upload or item.img.upload
  const char* Param;   // changed parameter ("" none); "img" sets the picture's bytes
  std::string Value;   // its value ("" removes it)
  int Code;
  const char* SubCode;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const TLimitCase& c, std::ostream* os) { *os << c.Name; }

std::string Repeat(const std::string& unit, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

// 3 MiB = 3145728 bytes. A picture of exactly this size is accepted and one byte more is refused.
const size_t k3M = 3 * 1024 * 1024;

class PublishLimits : public PublishTest, public testing::WithParamInterface<TLimitCase> {};

TEST_P(PublishLimits, OnBothSidesOfEachLimit) {
  const TLimitCase& c = GetParam();
  const std::string method = std::string("taobao.") + c.Method;
  TApiParams p;
  std::map<std::string, std::string> bytes;
  // Each method starts from a valid call. item.img.upload first publishes an item so that its
  // num_iid exists.
  if (method == "taobao.item.add") {
    p = NewItem(session);
  } else if (method == "taobao.picture.upload") {
    p = {{"session", session}, {"picture_category_id", "0"}, {"image_input_title", "a.jpg"}};
    bytes["img"] = Jpeg();
  } else {
    std::string numIid = AddItem(sim.Port(), session);
    ASSERT_FALSE(numIid.empty());
    p = {{"session", session}, {"num_iid", numIid}, {"position", "0"}, {"is_major", "true"}};
    bytes["image"] = Jpeg();
  }
  // "img" replaces whichever single byte part the method uses ("img" or "image"), because `bytes`
  // holds exactly one entry. For any other parameter an empty Value removes it.
  if (std::string(c.Param) == "img")
    bytes.begin()->second = c.Value;
  else if (c.Value.empty())
    p.erase(c.Param);
  else
    p[c.Param] = c.Value;
  auto reply = Publish(sim.Port(), method, p, bytes);
  ASSERT_TRUE(reply.IsObject());
  EXPECT_EQ(ErrorCode(reply), c.Code) << c.Name;
  EXPECT_EQ(SubCode(reply), c.SubCode) << c.Name;
  // Every refusal with code 15 must also explain itself in a non-empty sub_msg.
  if (c.Code == 15) {
    EXPECT_FALSE(std::string(reply["error_response"]["sub_msg"].GetString()).empty());
  }
}

// Both values are computed once at static initialization, one day ahead and one minute behind. A
// list time already in the past must be refused.
const std::string kFuture = marketsim::FormatBeijingTime(marketsim::EpochSecondsNow() + 86400);
const std::string kPast = marketsim::FormatBeijingTime(marketsim::EpochSecondsNow() - 60);

// The title counts CJK characters as two units and ASCII as one: 29 CJK characters + 2 ASCII = 60
// passes, and 30 CJK + 1 ASCII = 61 fails. The description is counted in characters and not UTF-8
// bytes, so 25000 CJK characters pass. The price is accepted from 0.01 to 100000000 inclusive, and
// a comma is not accepted as a decimal point.
INSTANTIATE_TEST_SUITE_P(
    Cases, PublishLimits,
    testing::Values(
        TLimitCase{"Title60Units", "item.add", "title", Repeat("衣", 29) + "ab", 0, ""},
        TLimitCase{"Title61Units", "item.add", "title", Repeat("衣", 30) + "a", 15,
                   "isv.invalid-parameter:title"},
        TLimitCase{"Desc25000Chars", "item.add", "desc", Repeat("描", 25000), 0, ""},
        TLimitCase{"Desc25001Chars", "item.add", "desc", Repeat("描", 25001), 15,
                   "isv.invalid-parameter:desc"},
        TLimitCase{"PriceLowest", "item.add", "price", "0.01", 0, ""},
        TLimitCase{"PriceBelow", "item.add", "price", "0.009", 15, "isv.invalid-parameter:price"},
        TLimitCase{"PriceHighest", "item.add", "price", "100000000", 0, ""},
        TLimitCase{"PriceAbove", "item.add", "price", "100000000.01", 15,
                   "isv.invalid-parameter:price"},
        TLimitCase{"PriceNotANumber", "item.add", "price", "9,90", 15,
                   "isv.invalid-parameter:price"},
        TLimitCase{"NoCid", "item.add", "cid", "", 41, "isv.missing-parameter:cid"},
        TLimitCase{"OtherApproveStatus", "item.add", "approve_status", "sold", 15,
                   "isv.invalid-parameter:approve_status"},
        TLimitCase{"ListTimeAhead", "item.add", "list_time", kFuture, 0, ""},
        TLimitCase{"ListTimePast", "item.add", "list_time", kPast, 15,
                   "isv.invalid-parameter:list_time"},
        TLimitCase{"Picture3MB", "picture.upload", "img", Jpeg(k3M), 0, ""},
        TLimitCase{"PictureOver3MB", "picture.upload", "img", Jpeg(k3M + 1), 15,
                   "isv.invalid-parameter:img-size"},
        TLimitCase{"PictureOfWrongType", "picture.upload", "img", "BM6\x00\x00\x00 not a picture",
                   15, "isv.invalid-parameter:img-type"},
        TLimitCase{"ItemImg3MB", "item.img.upload", "img", Jpeg(k3M), 0, ""},
        TLimitCase{"ItemImgOver3MB", "item.img.upload", "img", Jpeg(k3M + 1), 15,
                   "isv.invalid-parameter:img-size"},
        TLimitCase{"ItemImgUnknownItem", "item.img.upload", "num_iid", "900000000999", 15,
                   "isv.item-not-exist"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A future list_time is refused when approve_status is "instock", even though it passes with
// "onsale".
TEST_F(PublishTest, ListTimeOnlyForItemsOnSale) {
  TApiParams p = NewItem(session);
  p["approve_status"] = "instock";
  p["list_time"] = kFuture;
  EXPECT_EQ(SubCode(Publish(sim.Port(), "taobao.item.add", p)), "isv.invalid-parameter:list_time");
}

TEST_F(PublishTest, PublishedItemsAndPicturesAreKeptPerShopApartFromTheCatalogue) {
  const std::string picture = Jpeg(0, 7);
  auto up = Publish(sim.Port(), "taobao.picture.upload",
                    {{"session", session}, {"picture_category_id", "0"},
                     {"image_input_title", "主图.jpg"}},
                    {{"img", picture}});
  ASSERT_EQ(ErrorCode(up), 0);
  const auto& pic = up["picture_upload_response"]["picture"];
  const std::string path = pic["picture_path"].GetString();
  // The returned path lies under the simulator's own /_space/, and fetching it must give back the
  // uploaded bytes unchanged.
  EXPECT_EQ(path.rfind(sim.BaseUrl() + "/_space/", 0), 0u) << path;
  EXPECT_EQ(pic["sizes"].GetInt64(), static_cast<int64_t>(picture.size()));
  EXPECT_STREQ(pic["pixel"].GetString(), "40x30");
  EXPECT_STREQ(pic["title"].GetString(), "主图.jpg");
  EXPECT_EQ(sim.Get(path.substr(sim.BaseUrl().size())), picture);

  const std::string numIid = AddItem(sim.Port(), session);
  ASSERT_FALSE(numIid.empty());
  // Published items get ids above this bound, apart from the catalogue's ids.
  EXPECT_GT(std::stoll(numIid), 900000000000);
  // Five main pictures; the same position again replaces; a sixth is refused.
  for (int i = 0; i < 5; ++i) {
    auto img = Publish(sim.Port(), "taobao.item.img.upload",
                       {{"session", session}, {"num_iid", numIid}, {"position", std::to_string(i)},
                        {"is_major", i == 0 ? "true" : "false"}},
                       {{"image", Jpeg(0, 10 + i)}});
    ASSERT_EQ(ErrorCode(img), 0) << i;
    EXPECT_EQ(img["item_img_upload_response"]["item_img"]["position"].GetInt(), i);
  }
  // Uploading to an occupied position replaces that picture. The later MD5 check on item_imgs[2]
  // confirms that Jpeg(0, 99) took the slot.
  auto again = Publish(sim.Port(), "taobao.item.img.upload",
                       {{"session", session}, {"num_iid", numIid}, {"position", "2"}},
                       {{"image", Jpeg(0, 99)}});
  EXPECT_EQ(ErrorCode(again), 0);
  auto sixth = Publish(sim.Port(), "taobao.item.img.upload",
                       {{"session", session}, {"num_iid", numIid}, {"position", "5"}},
                       {{"image", Jpeg(0, 20)}});
  EXPECT_EQ(SubCode(sixth), "isv.invalid-parameter:position");
  EXPECT_STREQ(sixth["error_response"]["sub_msg"].GetString(), "主图不能超过5张");
  auto prop = Publish(sim.Port(), "taobao.item.propimg.upload",
                      {{"session", session}, {"num_iid", numIid}, {"properties", "1627207:28341"},
                       {"position", "0"}},
                      {{"image", Jpeg(0, 30)}});
  ASSERT_EQ(ErrorCode(prop), 0);
  EXPECT_STREQ(prop["item_propimg_upload_response"]["prop_img"]["properties"].GetString(),
               "1627207:28341");
  // Another shop's session cannot touch the item.
  const std::string otherSession = SessionOf(sim.Port(), shops[1].Nick);
  // Another shop's session is answered as if the item did not exist, not with a permission code.
  EXPECT_EQ(SubCode(Publish(sim.Port(), "taobao.item.propimg.upload",
                            {{"session", otherSession}, {"num_iid", numIid},
                             {"properties", "1627207:28341"}},
                            {{"image", Jpeg()}})),
            "isv.item-not-exist");

  auto published = ParseJson(sim.Get("/_published?shop=" + marketsim::UrlEncode(shops[0].Nick)));
  ASSERT_TRUE(published.IsObject());
  EXPECT_EQ(published["shop"].GetString(), shops[0].Nick);
  ASSERT_EQ(published["items"].Size(), 1u);
  const auto& item = published["items"][0];
  EXPECT_EQ(std::to_string(item["num_iid"].GetInt64()), numIid);
  EXPECT_STREQ(item["fields"]["title"].GetString(), "测试宝贝");
  EXPECT_STREQ(item["fields"]["location.city"].GetString(), "杭州");
  // The stored fields keep the item's parameters, but the signature is not among them.
  EXPECT_FALSE(item["fields"].HasMember("sign"));
  ASSERT_EQ(item["item_imgs"].Size(), 5u);
  EXPECT_EQ(item["item_imgs"][2]["md5"].GetString(), marketsim::Md5UpperHex(Jpeg(0, 99)));
  EXPECT_TRUE(item["item_imgs"][0]["is_major"].GetBool());
  ASSERT_EQ(item["prop_imgs"].Size(), 1u);
  ASSERT_EQ(published["pictures"].Size(), 1u);
  EXPECT_EQ(published["pictures"][0]["md5"].GetString(), marketsim::Md5UpperHex(picture));
  EXPECT_EQ(published["pictures"][0]["size"].GetInt64(), static_cast<int64_t>(picture.size()));
  // Without a shop filter, only shops that have published something are listed, so this test
  // produces exactly one.
  auto all = ParseJson(sim.Get("/_published"));
  ASSERT_TRUE(all["shops"].IsArray());
  EXPECT_EQ(all["shops"].Size(), 1u);

  // item.get of the catalogue knows nothing of it.
  TApiParams get = SystemParams("taobao.item.get", kKey);
  get["num_iid"] = numIid;
  get["fields"] = "num_iid,title";
  EXPECT_EQ(ErrorCode(CallApi(sim.Port(), get, kSecret)), 15);
}

TEST_F(PublishTest, TheSignatureLeavesOutOnlyTheByteParameters) {
  // A text field of the multipart body changed after signing breaks the signature.
  TApiParams all = SystemParams("taobao.picture.upload", kKey);
  all["session"] = session;
  all["image_input_title"] = "a.jpg";
  all = Signed(all, kSecret);
  // Changing a signed text field must give code 25. Because the image part is sent unsigned here
  // and elsewhere the calls succeed, only the byte parts are outside the signature.
  all["image_input_title"] = "b.jpg";
  httplib::MultipartFormDataItems items;
  for (const auto& [k, v] : all) items.push_back({k, v, "", ""});
  items.push_back({"img", Jpeg(), "a.jpg", "image/jpeg"});
  httplib::Client client("127.0.0.1", sim.Port());
  auto res = client.Post("/router/rest", items);
  ASSERT_TRUE(res);
  EXPECT_EQ(ErrorCode(ParseJson(res->body)), 25);
}

TEST_F(PublishTest, MalformedMultipartBodiesGetAClearRefusal) {
  httplib::Client client("127.0.0.1", sim.Port());
  // Each body declares boundary "b" but is broken in a different way. All must give HTTP 400 with
  // code 41.
  const std::string bodies[] = {
      "garbage without a boundary",
      "--b\r\nContent-Disposition: form-data; name=\"img\"\r\n\r\nno closing boundary",
      "--b\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b--\r\n",  // a part without a name
  };
  for (const auto& body : bodies) {
    auto res = client.Post("/router/rest", body, "multipart/form-data; boundary=b");
    ASSERT_TRUE(res) << body;
    EXPECT_EQ(res->status, 400) << body;
    EXPECT_EQ(ErrorCode(ParseJson(res->body)), 41) << res->body;
  }
  // A multipart content type without a boundary parameter is refused as well.
  auto noBoundary = client.Post("/router/rest", "x", "multipart/form-data");
  ASSERT_TRUE(noBoundary);
  EXPECT_EQ(noBoundary->status, 400);
  // A body over the bound is refused as too large, and the stand-in serves on.
  auto huge = client.Post("/router/rest", std::string(9u << 20, 'a'),
                          "application/x-www-form-urlencoded");
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->status, 413);
  EXPECT_EQ(ErrorCode(Publish(sim.Port(), "taobao.user.seller.get",
                              {{"session", session}, {"fields", "user_id,nick"}})),
            0);
}

TEST_F(PublishTest, FaultRulesAndStatsCoverThePublishingMethods) {
  // "times":1 makes the rule fire once: the first item.add gets isp.timeout and the next one
  // succeeds.
  ASSERT_TRUE(sim.Control(
      R"({"fault":{"method":"taobao.item.add","error_code":15,"sub_code":"isp.timeout","times":1}})"));
  EXPECT_EQ(SubCode(Publish(sim.Port(), "taobao.item.add", NewItem(session))), "isp.timeout");
  EXPECT_FALSE(AddItem(sim.Port(), session).empty());
  ASSERT_TRUE(sim.Control(R"({"fault":{"method":"taobao.picture.upload","status":502,"times":1}})"));
  httplib::Client client("127.0.0.1", sim.Port());
  // The upload is built by hand because Publish returns only the parsed body and would lose the
  // 502 status.
  TApiParams all = Signed([&] {
    TApiParams p = SystemParams("taobao.picture.upload", kKey);
    p["session"] = session;
    p["image_input_title"] = "a.jpg";
    return p;
  }(), kSecret);
  httplib::MultipartFormDataItems items;
  for (const auto& [k, v] : all) items.push_back({k, v, "", ""});
  items.push_back({"img", Jpeg(), "a.jpg", "image/jpeg"});
  auto dropped = client.Post("/router/rest", items);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->status, 502);
  // The refused upload stored nothing.
  auto published = ParseJson(sim.Get("/_published?shop=" + marketsim::UrlEncode(shops[0].Nick)));
  EXPECT_EQ(published["pictures"].Size(), 0u);
  auto stats = ParseJson(sim.Get("/_stats"));
  // Both item.add calls are counted, the faulted one included.
  EXPECT_EQ(stats["methods"]["taobao.item.add"].GetInt64(), 2);
}

}  // namespace
}  // namespace vistrel::test
