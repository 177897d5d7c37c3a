// Publishing into the seller's own shop through the router: the authorization callback, the
// five calls against the stand-in, and how refusals reach the caller.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>

#include <mutex>

#include "api/AuthorizeCallback.h"
#include "api/HttpBas.h"
#include "core/CommonFuncs.h"
#include "api/PublishPlatform.h"
#include "core/InstallConfig.h"
#include "support/CaptureServer.h"
#include "support/MarketSim.h"

using namespace vistrel;

namespace {

// Path the authorization grant redirects to on the fixture's own callback server.
const std::string kCallbackPath = "/vistrel/authorized";

// Parse errors are not checked here; callers test the document's type before reading members.
rapidjson::Document Json(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  return doc;
}

// A JPEG's signature and frame header, grown to `size` bytes: what the platform checks.
std::string Jpeg(size_t size = 600, char fill = 'j') {
  // Only the first 12 bytes are fixed; the rest is padding.
  std::string bytes("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x1E\x00\x28\x03", 12);
  // Pads to `size` with `fill`, never shorter than the header: Jpeg(700, 'a') is the 12 header
  // bytes followed by 688 'a's.
  bytes.resize(std::max(size, bytes.size()), fill);
  return bytes;
}

std::string Base64(const std::string& bytes) {
  // Four output characters per started group of three bytes, plus one for the terminating NUL
  // EVP_EncodeBlock writes; 600 bytes give 800 characters.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  // Drops the NUL, leaving exactly the encoded length.
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Base64Decode(const std::string& text) {
  // The decoded form is never longer than the text, so this buffer is large enough.
  std::string out(text.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  // EVP_DecodeBlock counts padding as zero bytes, so one byte is removed for each trailing '=';
  // "QQ==" decodes to 3 bytes and is cut to 1.
  out.resize(static_cast<size_t>(n) - (text.size() - text.find_last_not_of('=') - 1));
  return out;
}

std::string PercentDecodeForTest(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' without two characters after it is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      // The two hex digits become one byte: "%2F" gives '/'.
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Leaves only letters, digits and "-._~" unencoded.
std::string Encode(const std::string& text) { return PercentEncode(text, "-._~", false); }

// The callback address with one query value replaced (raw, already encoded).
std::string WithParam(const std::string& url, const std::string& name, const std::string& raw) {
  // Only the first occurrence of `name=` is changed.
  size_t at = url.find(name + "=");
  if (at == std::string::npos) return url;
  at += name.size() + 1;
  size_t end = url.find('&', at);
  // Anything from the next '&' on is kept, so "a=1&s=X&b=2" with s set to "Q" gives "a=1&s=Q&b=2".
  return url.substr(0, at) + raw + (end == std::string::npos ? "" : url.substr(end));
}

std::string RawParam(const std::string& url, const std::string& name) {
  size_t at = url.find(name + "=");
  if (at == std::string::npos) return "";
  at += name.size() + 1;
  // With no following '&' the length wraps past the end and substr takes the rest of the address.
  return url.substr(at, url.find('&', at) - at);
}

// The stand-in with two shops, the router pointed at it, and a callback server of our own
// that keeps the address the authorization page redirects to.
class PublisherTest : public ::testing::Test {
 protected:
  // The three addresses are shared settings, saved here and restored in TearDown.
  void SetUp() override {
    saved = {InstallConfig().ApiUrl(), InstallConfig().AuthorizeUrl(),
             InstallConfig().AuthCallbackUrl()};
    InstallConfig().Set("ApiUrl", sim.RestUrl());
    InstallConfig().Set("AuthorizeUrl", sim.BaseUrl() + "/container?appkey={appkey}");
    // The handler records the requested path and query of whatever reaches the callback address.
    callbackServer.Get(kCallbackPath, [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on the server's thread while the test reads target, hence the lock.
      std::lock_guard lock(targetLock);
      target = req.target;
      res.set_content("ok", "text/plain");
    });
    callbackServer.Start();
    // Set as the program's callback before any authorization runs, so the grant redirects here.
    callback = callbackServer.Url(kCallbackPath);
    InstallConfig().Set("AuthCallbackUrl", callback);
    shops = sim.Catalogue();
    ASSERT_EQ(shops.size(), 2u);
  }
  void TearDown() override {
    InstallConfig().Set("ApiUrl", saved[0]);
    InstallConfig().Set("AuthorizeUrl", saved[1]);
    InstallConfig().Set("AuthCallbackUrl", saved[2]);
  }

  // Opens the authorization page, grants `nick` and answers the callback address reached.
  std::string Authorize(const std::string& nick) {
    // The authorization page must answer with a body that lists the nick being granted.
    const std::string page = AuthorizeAddress(InstallConfig().AuthorizeUrl(), key, callback);
    THttpBas http;
    std::string html;
    EXPECT_GT(http.GetFile(page, html), 0) << http.LastError();
    EXPECT_NE(html.find(nick), std::string::npos);
    // The grant request carries the same appkey and callback address the page was opened with.
    std::string grant = sim.BaseUrl() + "/container/grant?appkey=" + Encode(key) +
                        "&redirect_uri=" + Encode(callback) + "&nick=" + Encode(nick);
    std::string reply;
    EXPECT_GT(http.GetFile(grant, reply), 0) << http.LastError();  // follows to our server
    std::lock_guard lock(targetLock);
    // target holds only the path and query, so the full callback address is rebuilt from the
    // server's port.
    return "http://127.0.0.1:" + std::to_string(callbackServer.Port()) + target;
  }
  std::string SessionFor(const std::string& nick) {
    // The callback is checked against the expected address, key and secret before its session is
    // taken.
    TAuthorizeResult r = ParseAuthorizeCallback(Authorize(nick), callback, key, secret);
    EXPECT_TRUE(r.ok) << r.error;
    return r.session;
  }
  rapidjson::Document Published(const std::string& nick) {
    // Reads what the simulator recorded as published into that shop.
    return Json(sim.Get("/_published?shop=" + Encode(nick)));
  }

  // Two shops with one item each; the 3600-second session lifetime is what later shows up as
  // expires_in.
  test::TMarketSim sim{[] {
    test::TMarketSimOptions o;
    o.Shops = 2;
    o.ItemsPerShop = 1;
    o.ExtraArgs = {"--session-lifetime", "3600"};
    return o;
  }()};
  test::TCaptureServer callbackServer;
  std::mutex targetLock;
  std::string target, callback;
  std::vector<std::string> saved;
  std::vector<test::TMarketSim::Shop> shops;
  const std::string key = test::TMarketSim::DefaultAppKey();
  const std::string secret = test::TMarketSim::DefaultAppSecret();
  // Members are set up in declaration order, so the publisher must stay declared after key and
  // secret, which it is built from.
  std::unique_ptr<IPublishPlatform> publisher = MakeTaobaoPublisher(key, secret);
};

TEST(AuthorizeAddressTest, ReplacesTheKeyAndAppendsTheEncodedCallback) {
  const std::string cb = "http://127.0.0.1/vistrel/authorized";
  const std::string encoded = "http%3A%2F%2F127.0.0.1%2Fvistrel%2Fauthorized";
  EXPECT_EQ(AuthorizeAddress("http://container.api.taobao.com/container?appkey={appkey}", "12345",
                             cb),
            "http://container.api.taobao.com/container?appkey=12345&redirect_uri=" + encoded);
  // With no query in the template, the callback starts the query with '?' instead of '&'.
  EXPECT_EQ(AuthorizeAddress("http://h/auth/{appkey}", "12345", cb),
            "http://h/auth/12345?redirect_uri=" + encoded);
}

TEST_F(PublisherTest, AuthorizationThroughThePageGivesTheShopsSession) {
  TAuthorizeResult r = ParseAuthorizeCallback(Authorize(shops[1].Nick), callback, key, secret);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.nick, shops[1].Nick);
  // The lifetime given to the simulator in the fixture.
  EXPECT_EQ(r.expires_in, 3600);
  EXPECT_FALSE(r.session.empty());
  TSessionOwner owner;
  // The session must belong to the granted shop: SellerOf answers that shop's nick and the same
  // user id as the callback.
  TPlatformReply reply = publisher->SellerOf(r.session, owner);
  ASSERT_TRUE(reply.Ok) << reply.Text;
  EXPECT_EQ(owner.Nick, shops[1].Nick);
  EXPECT_EQ(owner.UserId, r.user_id);
}

TEST_F(PublisherTest, TamperedCallbacksAreRefused) {
  const std::string good = Authorize(shops[0].Nick);
  ASSERT_TRUE(ParseAuthorizeCallback(good, callback, key, secret).ok);
  // The signature is decoded from its URL and Base64 form, one bit is flipped, and below it is
  // encoded back the same way.
  std::string sign = Base64Decode(PercentDecodeForTest(RawParam(good, "top_sign")));
  sign[0] ^= 1;
  std::string params = Base64Decode(PercentDecodeForTest(RawParam(good, "top_parameters")));
  std::string otherNick = params;
  // Everything from visitor_nick on is replaced, so the parameters name the other shop while the
  // signature still covers the original text.
  otherNick.replace(otherNick.find("visitor_nick="), std::string::npos,
                    "visitor_nick=" + Encode(shops[1].Nick) + "&expires_in=3600&re_expires_in=0");
  // Each case changes one thing in an otherwise valid callback: its signature, appkey, parameters,
  // session, the secret used to check it, the address it arrived at, an access-denied reply, or an
  // empty signature.
  struct {
    const char* Name;
    std::string Url, Secret;
  } cases[] = {
      {"sign", WithParam(good, "top_sign", Encode(Base64(sign))), secret},
      {"appkey", WithParam(good, "top_appkey", "31000001"), secret},
      {"parameters", WithParam(good, "top_parameters", Encode(Base64(otherNick))), secret},
      {"session", WithParam(good, "top_session", "6" + std::string(39, '1')), secret},
      {"secret", good, "another-secret"},
      {"address", "http://127.0.0.1:9/elsewhere" + good.substr(good.find('?')), secret},
      {"denied", callback + "?error=access_denied&error_description=user%20denied", secret},
      {"no sign", WithParam(good, "top_sign", ""), secret},
  };
  // Every case must be refused with an error text and must give no session.
  for (const auto& c : cases) {
    TAuthorizeResult r = ParseAuthorizeCallback(c.Url, callback, key, c.Secret);
    EXPECT_FALSE(r.ok) << c.Name;
    EXPECT_TRUE(r.session.empty()) << c.Name;
    EXPECT_FALSE(r.error.empty()) << c.Name;
  }
}

TEST_F(PublisherTest, EachCallPublishesIntoTheSessionsShop) {
  const std::string session = SessionFor(shops[0].Nick);
  // A Chinese title in a multipart field: the signature covers the text parts only.
  std::string path;
  // 2000 bytes filled with 'p', read back below to compare byte for byte.
  const std::string picture = Jpeg(2000, 'p');
  TPlatformReply reply = publisher->UploadPicture(session, {"主图.jpg", picture}, path);
  ASSERT_TRUE(reply.Ok) << reply.Text;
  // The uploaded picture is served from the simulator's picture space.
  EXPECT_EQ(path.rfind(sim.BaseUrl() + "/_space/", 0), 0u) << path;
  THttpBas http;
  std::string served;
  ASSERT_GT(http.GetFile(path, served), 0);
  EXPECT_EQ(served, picture);

  TNewItemFields fields;
  fields.title = "测试宝贝 2013新款";
  std::string desc;
  // 25000 three-byte UTF-8 characters, 75000 bytes in all.
  for (int i = 0; i < 25000; ++i) desc += "描";  // a form far over 8 KiB
  fields.desc = desc;
  fields.cid = "50010850";
  fields.price = "99.50";
  fields.num = "3";
  fields.approve_status = "instock";
  fields.location_state = "浙江";
  fields.location_city = "杭州";
  std::string numIid;
  reply = publisher->AddItem(session, fields, numIid);
  ASSERT_TRUE(reply.Ok) << reply.Text;
  // Item ids the simulator hands out lie above this value.
  EXPECT_GT(std::stoll(numIid), 900000000000);
  // Position 0 makes the image the main one, position 1 an extra one.
  ASSERT_TRUE(publisher->UploadItemImg(session, numIid, {"a.jpg", Jpeg(700, 'a')}, 0).Ok);
  ASSERT_TRUE(publisher->UploadItemImg(session, numIid, {"b.jpg", Jpeg(800, 'b')}, 1).Ok);
  // The properties string ties the picture to one property value of the item.
  reply = publisher->UploadPropImg(session, numIid, "1627207:28341", {"c.jpg", Jpeg(900, 'c')}, 0);
  ASSERT_TRUE(reply.Ok) << reply.Text;

  auto shop = Published(shops[0].Nick);
  ASSERT_TRUE(shop.IsObject());
  // Only the item added in this test is in the shop.
  ASSERT_EQ(shop["items"].Size(), 1u);
  const auto& item = shop["items"][0];
  EXPECT_EQ(std::to_string(item["num_iid"].GetInt64()), numIid);
  const auto& sent = item["fields"];
  EXPECT_STREQ(sent["title"].GetString(), "测试宝贝 2013新款");
  EXPECT_EQ(sent["desc"].GetString(), desc);
  EXPECT_STREQ(sent["location.state"].GetString(), "浙江");
  EXPECT_STREQ(sent["location.city"].GetString(), "杭州");
  EXPECT_STREQ(sent["type"].GetString(), "fixed");
  EXPECT_FALSE(sent.HasMember("list_time"));  // empty fields are left out
  ASSERT_EQ(item["item_imgs"].Size(), 2u);
  // Only the image at position 0 is marked as the main one.
  EXPECT_TRUE(item["item_imgs"][0]["is_major"].GetBool());
  EXPECT_FALSE(item["item_imgs"][1]["is_major"].GetBool());
  // The recorded size matches Jpeg(800) byte for byte.
  EXPECT_EQ(item["item_imgs"][1]["size"].GetInt(), 800);
  ASSERT_EQ(item["prop_imgs"].Size(), 1u);
  EXPECT_STREQ(item["prop_imgs"][0]["properties"].GetString(), "1627207:28341");
  // Item and property images are not listed as pictures; only the one picture upload is.
  ASSERT_EQ(shop["pictures"].Size(), 1u);
  EXPECT_STREQ(shop["pictures"][0]["title"].GetString(), "主图.jpg");
  // Nothing went into the other shop.
  EXPECT_EQ(Published(shops[1].Nick)["items"].Size(), 0u);
}

// One expected refusal: the platform code, its sub-code, whether the session was refused, and text
// the reply must contain.
struct TRefusalCase {
  const char* Name;
  int Code;
  const char* SubCode;
  bool SessionRefused;
  const char* TextHas;
};

TEST_F(PublisherTest, RefusalsReachTheCallerWithThePlatformsWords) {
  const std::string session = SessionFor(shops[0].Nick);
  const std::string other = SessionFor(shops[1].Nick);
  TNewItemFields fields;
  fields.title = "衣服";
  fields.cid = "16";
  fields.price = "10.00";
  fields.num = "1";
  std::string numIid, path;
  ASSERT_TRUE(publisher->AddItem(session, fields, numIid).Ok);

  // Each refusal must carry the platform's code and sub-code, and its text must contain the
  // expected words.
  auto check = [](const TRefusalCase& c, const TPlatformReply& r) {
    EXPECT_FALSE(r.Ok) << c.Name;
    EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Text;
    EXPECT_EQ(r.SubCode, c.SubCode) << c.Name;
    EXPECT_EQ(r.SessionRefused, c.SessionRefused) << c.Name;
    EXPECT_NE(r.Text.find(c.TextHas), std::string::npos) << c.Name << ": " << r.Text;
  };
  TNewItemFields longTitle = fields;
  // One character over the 60-character title limit.
  longTitle.title = std::string(61, 'a');
  check({"title", 15, "isv.invalid-parameter:title", false, "标题不能超过60个字符"},
        publisher->AddItem(session, longTitle, numIid));
  // One byte over 3 MiB.
  check({"size", 15, "isv.invalid-parameter:img-size", false, "平台错误 15"},
        publisher->UploadPicture(session, {"big.jpg", Jpeg(3 * 1024 * 1024 + 1)}, path));
  check({"type", 15, "isv.invalid-parameter:img-type", false, "图片类型不支持"},
        publisher->UploadPicture(session, {"a.bmp", "BM not a picture"}, path));
  // A valid session from the other shop may not touch this item.
  check({"other shop's item", 15, "isv.item-not-exist", false, "isv.item-not-exist"},
        publisher->UploadItemImg(other, numIid, {"a.jpg", Jpeg()}, 0));
  // An empty or unknown session is flagged as a session refusal, so the caller can ask for
  // authorization again.
  check({"no session", 26, "", true, "Missing session"},
        publisher->UploadItemImg("", numIid, {"a.jpg", Jpeg()}, 0));
  check({"unknown session", 27, "invalid-sessionkey", true, "Invalid session"},
        publisher->UploadPropImg("6" + std::string(39, '2'), numIid, "1:2", {"a.jpg", Jpeg()}, 0));
  auto wrongSecret = MakeTaobaoPublisher(key, "not-the-secret");
  TSessionOwner owner;
  // A signature made with the wrong secret is refused with 25, but the session itself is not.
  check({"signature", 25, "isv.invalid-signature", false, "平台错误 25"},
        wrongSecret->SellerOf(session, owner));
  // The simulator ends every session, so the one that worked above is now refused as expired.
  ASSERT_TRUE(sim.Control(R"({"expire_sessions":true})"));
  check({"expired", 27, "session-expired", true, "session-expired"},
        publisher->SellerOf(session, owner));

  // No platform at all: the transfer's reason, no code.
  InstallConfig().Set("ApiUrl", "http://127.0.0.1:1/router/rest");
  // TearDown restores the address this points away from.
  TPlatformReply down = publisher->AddItem(session, fields, numIid);
  EXPECT_FALSE(down.Ok);
  // With no platform reply there is no code and no session refusal, only the transfer's reason as
  // text.
  EXPECT_EQ(down.Code, 0);
  EXPECT_FALSE(down.SessionRefused);
  EXPECT_FALSE(down.Text.empty());
}

}  // namespace
