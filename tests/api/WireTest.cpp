/*
 * Runs requests through THttpBas against a local capture server to check what goes out: the form
 * body, its encoding and sign, the headers and the URL used. The fixture points the installed
 * ApiUrl at the server for each test and puts both URLs back afterwards, because the settings are
 * shared by all tests. Post builds the parameters, sends them, checks that the canned reply came
 * back and returns the body the server received.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "api/AppKeyInfo.h"
#include "api/HttpBas.h"
#include "api/ShopGet.h"
#include "core/InstallConfig.h"
#include "support/CaptureServer.h"

using namespace vistrel;

namespace {

class WireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every post gets the same fixed reply, which Post checks.
    server.Post("/router/rest", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"ok":1})", "application/json");
    });
    server.Start();
    // Both URLs are saved before any change, so TearDown can restore them even when a test alters
    // SandboxUrl.
    savedApi = InstallConfig().ApiUrl();
    savedSandbox = InstallConfig().SandboxUrl();
    InstallConfig().Set("ApiUrl", server.Url("/router/rest"));
  }
  void TearDown() override {
    InstallConfig().Set("ApiUrl", savedApi);
    InstallConfig().Set("SandboxUrl", savedSandbox);
  }

  std::string Post(const TSendBas& request, const tAppKeyInfo& holder) {
    TParamList params;
    request.GetParams(params, holder);
    THttpBas http;
    std::string reply;
    // The test expects PostData to return 8 for a completed post; LastError explains any other
    // result.
    EXPECT_EQ(http.PostData(params, reply), 8) << http.LastError();
    EXPECT_EQ(reply, R"({"ok":1})");
    return server.Body();
  }

  test::TCaptureServer server;
  std::string savedApi, savedSandbox;
};

// "name=value" pairs of a body in order, still encoded.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  // Loops while start <= size, so an empty body yields one empty pair and a trailing & gives a
  // final empty pair. A piece without = gets an empty value, so "a=1&b" gives (a, 1) and (b,
  // empty).
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string pair = body.substr(start, end - start);
    size_t eq = pair.find('=');
    pairs.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    start = end + 1;
  }
  return pairs;
}

}  // namespace

TEST_F(WireTest, BodyIsSortedEncodedAndEndsWithSign) {
  TShop_get_Send request;
  request.nick = "张三 a=b&c";
  tAppKeyInfo holder(nullptr);
  holder.set_appkey("21000001");
  holder.set_appsecret("sec");
  std::string body = Post(request, holder);

  auto pairs = Pairs(body);
  std::vector<std::string> names;
  for (const auto& p : pairs) names.push_back(p.first);
  EXPECT_EQ(names, (std::vector<std::string>{"app_key", "fields", "format", "method", "nick",
                                             "sign_method", "timestamp", "v", "sign"}))
      << body;
  // The nick's UTF-8 bytes, its space, = and & are all escaped, so none of them can split the
  // body.
  EXPECT_EQ(pairs[4].second, "%E5%BC%A0%E4%B8%89+a%3Db%26c");
  EXPECT_NE(body.find("&method=taobao.shop.get&"), std::string::npos);

  // Signed over the decoded values: the nick's UTF-8 with a plain space.
  TParamList decoded;
  decoded.SetValue("app_key", "21000001");
  decoded.SetValue("fields", request.fields);
  decoded.SetValue("format", "json");
  decoded.SetValue("method", "taobao.shop.get");
  decoded.SetValue("nick", "张三 a=b&c");
  decoded.SetValue("sign_method", "md5");
  std::string timestamp = pairs[6].second;
  // The stamp is decoded by position. The + at 10 becomes a space, then the %3A at 13 becomes :,
  // which moves the second %3A to 16. For example 2013-05-21+10%3A20%3A30 turns into 2013-05-21
  // 10:20:30.
  ASSERT_EQ(timestamp.size(), 23u) << timestamp;  // yyyy-MM-dd+HH%3Amm%3Ass
  decoded.SetValue("timestamp",
                   timestamp.replace(10, 1, " ").replace(13, 3, ":").replace(16, 3, ":"));
  decoded.SetValue("v", "2.0");
  // The sign is computed over the decoded values, not the wire text; being plain hex, it needs no
  // decoding itself.
  EXPECT_EQ(pairs.back().second, TSendBas::GetSign(decoded, "sec"));

  EXPECT_EQ(server.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(server.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(server.Header("Accept-Encoding"), "gzip,deflate");
  EXPECT_EQ(server.Header("Cache-control"), "no-cache");
  EXPECT_EQ(server.Header("Connection"), "Keep-Alive");
  EXPECT_EQ(server.Header("User-Agent"),
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 2.0.50727)");
}

TEST_F(WireTest, SessionGoesOutOnlyWhenSet) {
  TShop_get_Send request;
  request.nick = "n";
  tAppKeyInfo holder(nullptr);
  holder.set_appkey("k");
  EXPECT_EQ(Post(request, holder).find("session="), std::string::npos);
  holder.set_sessionkey("s 1");
  // session sorts between nick and sign_method, so it sits between two & signs, and its space goes
  // out as +.
  EXPECT_NE(Post(request, holder).find("&session=s+1&"), std::string::npos);
}

TEST_F(WireTest, EmptyApiUrlMeansTheSandbox) {
  // With ApiUrl empty, ApiUrl() falls back to SandboxUrl, and the post reaches the server there.
  InstallConfig().Set("ApiUrl", "");
  InstallConfig().Set("SandboxUrl", server.Url("/router/rest"));
  EXPECT_EQ(THttpBas::ApiUrl(), server.Url("/router/rest"));
  TShop_get_Send request;
  tAppKeyInfo holder(nullptr);
  Post(request, holder);
  EXPECT_EQ(server.Path(), "/router/rest");
}
