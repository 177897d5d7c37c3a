/*
 * Tests DecodeContent's inflation and size bounds, and THttpTransfer against a local capture
 * server. The fixture registers every handler in SetUp before starting the server. Its atomic
 * counters are written by handler threads and read by test bodies, so the tests can measure how
 * many requests ran at once and whether a request arrived. The tests cover blocking single
 * requests, parallel PerformAll with hooks, and queued groups driven by Run or Launch, checking
 * order, connection reuse and the Chinese failure texts.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/HttpTransfer.h"
#include "core/HttpTransferText.h"
#include "core/Inflate.h"
#include "support/CaptureServer.h"

using namespace vistrel;

namespace {

// zlib's windowBits chooses the wrapper: 16+15 gives gzip, 15 gives zlib, and -15 gives raw
// deflate. The buffer is compressBound plus slack, so a single deflate call with Z_FINISH fits the
// whole output.
std::string Compress(const std::string& text, int windowBits) {
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(compressBound(text.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The text has multi-byte UTF-8 characters plus a long run of x, so compression really shrinks it
// and decoding must return non-ASCII bytes exactly.
const std::string kText = "宝贝详情 <p>hello</p> " + std::string(2000, 'x');

// ok states whether DecodeContent must return Ok. The stream operator names the case in failure
// output.
struct DecodeCase {
  const char* encoding;
  int windowBits;  // 0: the body is sent as it is
  bool ok;
  friend std::ostream& operator<<(std::ostream& o, const DecodeCase& c) {
    return o << c.encoding << "/" << c.windowBits;
  }
};

class DecodeContentTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeContentTest, InflatesByEncoding) {
  const auto& c = GetParam();
  std::string body = c.windowBits ? Compress(kText, c.windowBits) : kText;
  std::string out;
  // Both the zlib-wrapped (15) and raw (-15) forms must decode under deflate, and the encoding
  // name is matched regardless of case. Uncompressed text labelled gzip must not decode as Ok.
  ASSERT_EQ(DecodeContent(c.encoding, body, out) == TDecodeResult::Ok, c.ok);
  if (c.ok) {
    EXPECT_EQ(out, kText);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeContentTest,
                         ::testing::Values(DecodeCase{"gzip", 16 + 15, true},
                                           DecodeCase{"GZIP", 16 + 15, true},
                                           DecodeCase{"deflate", 15, true},
                                           DecodeCase{"deflate", -15, true},
                                           DecodeCase{"", 0, true}, DecodeCase{"identity", 0, true},
                                           DecodeCase{"gzip", 0, false}));

// Half a gzip stream is Broken, and out keeps its old value, so output is written only on success.
TEST(DecodeContent, TruncatedGzipFails) {
  std::string body = Compress(kText, 16 + 15);
  body.resize(body.size() / 2);
  std::string out = "untouched";
  EXPECT_EQ(DecodeContent("gzip", body, out), TDecodeResult::Broken);
  EXPECT_EQ(out, "untouched");
}

// An empty body is Ok even for br and x-gzip, so no decoder is applied to empty input.
TEST(DecodeContent, AnEmptyBodyIsAnEmptyReplyWhateverTheEncoding) {
  for (const char* encoding : {"gzip", "GZIP", "x-gzip", "deflate", "", "br"}) {
    std::string out = "untouched";
    EXPECT_EQ(DecodeContent(encoding, "", out), TDecodeResult::Ok) << encoding;
    EXPECT_EQ(out, "") << encoding;
  }
}

// The fourth argument is the bound in bytes. Even an identity body of bound plus one byte is
// TooLarge, and no failure touches out.
TEST(DecodeContent, InflationStopsAtTheBound) {
  // 64 MiB of zeros in about 64 KiB: the bound is met long before the end.
  const std::string bomb = Compress(std::string(64 << 20, '\0'), 16 + 15);
  ASSERT_LT(bomb.size(), 100000u);
  std::string out = "untouched";
  EXPECT_EQ(DecodeContent("gzip", bomb, out, 1 << 20), TDecodeResult::TooLarge);
  EXPECT_EQ(DecodeContent("deflate", Compress(std::string(4 << 20, 'a'), 15), out, 1 << 20),
            TDecodeResult::TooLarge);
  EXPECT_EQ(DecodeContent("", std::string((1 << 20) + 1, 'a'), out, 1 << 20),
            TDecodeResult::TooLarge);
  EXPECT_EQ(out, "untouched");
  // A bound equal to the inflated size is accepted, so the bound is inclusive.
  EXPECT_EQ(DecodeContent("gzip", Compress(kText, 16 + 15), out, kText.size()), TDecodeResult::Ok);
  EXPECT_EQ(out, kText);
}

class HttpTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The header is deliberately uppercase: the transfer must inflate it and keep ContentEncoding
    // as sent.
    server.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "GZIP");
      res.set_content(Compress(kText, 16 + 15), "text/html");
    });
    server.Get("/redirect",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/gzip"); });
    // It sleeps far longer than the 300 ms read timeout used against it.
    server.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      res.set_content("late", "text/plain");
    });
    server.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("error", "text/plain");
    });
    server.Get("/empty-gzip", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content("", "text/html");
    });
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(3 << 20, 'b'), "application/octet-stream");
    });
    server.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(Compress(std::string(8 << 20, '\0'), 16 + 15), "image/jpeg");
    });
    // Answers its number after a pause, keeping count of the requests in progress.
    server.Get(R"(/slow/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      // This raises mostAtOnce to now only while now exceeds it. A failed compare_exchange_weak
      // reloads peak, so the loop ends once another thread has stored a higher peak.
      int now = ++inProgress;
      for (int peak = mostAtOnce; now > peak && !mostAtOnce.compare_exchange_weak(peak, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      --inProgress;
      // The 404 case lets a failing request sit among successful ones.
      if (req.matches[1] == "404") res.status = 404;
      res.set_content("n" + std::string(req.matches[1]), "text/plain");
    });
    server.Get("/arrive", [this](const httplib::Request&, httplib::Response& res) {
      ++arrived;
      res.set_content("here", "text/plain");
    });
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body + "|" + req.get_header_value("Accept-Language"), "text/plain");
    });
    // Each part as name|file name|type|size|first bytes, in the order sent.
    server.Post("/parts", [](const httplib::Request& req, httplib::Response& res) {
      // The expected replies carry no "expect;" prefix, so even the 2 MiB multipart post must go
      // out without an Expect header.
      std::string text = req.has_header("Expect") ? "expect;" : "";
      for (const auto& [name, part] : req.files)
        text += name + "|" + part.filename + "|" + part.content_type + "|" +
                std::to_string(part.content.size()) + "|" + part.content.substr(0, 6) + ";";
      res.set_content(text, "text/plain");
    });
    server.Start();
  }
  std::string Url(const std::string& path) { return server.Url(path); }
  // Builds a plain GET request; every other field keeps its default.
  static THttpRequest Get(const std::string& url) {
    THttpRequest r;
    r.Url = url;
    return r;
  }
  test::TCaptureServer server;
  std::atomic<int> inProgress{0}, mostAtOnce{0}, arrived{0};
};

}  // namespace

TEST_F(HttpTransferTest, FollowsRedirectsAndInflates) {
  THttpTransfer http;
  THttpResponse res;
  // The redirect is followed, and the final GZIP body is inflated.
  ASSERT_TRUE(http.Perform(Get(Url("/redirect")), res)) << res.Error;
  EXPECT_EQ(res.Body, kText);
  EXPECT_EQ(res.ContentEncoding, "GZIP");
}

TEST_F(HttpTransferTest, PostsBodyWithHeaders) {
  THttpTransfer http;
  THttpResponse res;
  THttpRequest req = Get(Url("/echo"));
  req.Post = true;
  // The server echoes the body unchanged, so percent escapes are sent exactly as given.
  req.Body = "a=1&b=%E5%AE";
  req.Headers = {"Accept-Language: zh-cn"};
  ASSERT_TRUE(http.Perform(req, res)) << res.Error;
  EXPECT_EQ(res.Body, "a=1&b=%E5%AE|zh-cn");
}

TEST_F(HttpTransferTest, PostsMultipartPartsWithTheirBytesAsSent) {
  THttpTransfer http;
  THttpRequest req = Get(Url("/parts"));
  req.Post = true;
  // The length argument keeps the embedded NUL bytes. 2 << 20 is 2097152, the size the server
  // reports.
  std::string bytes("\xFF\xD8\0\0ab", 6);
  bytes.resize(2 << 20, '\0');  // big enough that libcurl would otherwise wait to be let in
  // Each part is name, content, file name and type. A file part with no type arrives as
  // application/octet-stream, and the title's 6 is the UTF-8 byte count of its two characters.
  req.Parts = {{"title", "主图", "", ""}, {"img", bytes, "主图.jpg", "image/jpeg"},
               {"raw", "x", "a.bin", ""}};
  THttpResponse res;
  ASSERT_TRUE(http.Perform(req, res)) << res.Error;
  // cpp-httplib lists the parts by name.
  EXPECT_EQ(res.Body, "img|主图.jpg|image/jpeg|2097152|" + bytes.substr(0, 6) +
                          ";raw|a.bin|application/octet-stream|1|x;title|||6|主图;");
  // The handle goes back to plain posts.
  req = Get(Url("/echo"));
  req.Post = true;
  req.Body = "a=1";
  // The header list from the earlier post is gone, so Accept-Language echoes empty.
  ASSERT_TRUE(http.Perform(req, res)) << res.Error;
  EXPECT_EQ(res.Body, "a=1|");
}

TEST_F(HttpTransferTest, FailuresAnswerFalse) {
  THttpTransfer http;
  THttpResponse res;
  THttpRequest stall = Get(Url("/stall"));
  // 300 ms is reported as 1 second, as ReadTimeoutText rounds up below.
  stall.ReadTimeoutMs = 300;
  EXPECT_FALSE(http.Perform(stall, res));
  EXPECT_EQ(res.Error, "读取超时（1 秒内没有收到数据）");
  EXPECT_FALSE(http.Perform(Get(Url("/fail")), res));
  EXPECT_EQ(res.Status, 500);
  EXPECT_EQ(res.Error, "服务器内部错误（HTTP 500）");
  // Port 1 is refused with curl code 7, and the file scheme is refused with code 1.
  EXPECT_FALSE(http.Perform(Get("http://127.0.0.1:1/"), res));
  EXPECT_EQ(res.Error, "连接被拒绝，无法连接到服务器（7）");
  EXPECT_FALSE(http.Perform(Get("file:///etc/passwd"), res));
  EXPECT_EQ(res.Error, "不支持的网址协议（1）");
  // The client is usable again after failures.
  EXPECT_TRUE(http.Perform(Get(Url("/gzip")), res));
}

// The seller reads why a page or a picture could not be fetched: Chinese words, the code kept.
struct TFailureTextCase {
  std::string Text;
  std::string Expected;
};

TEST(HttpTransferText, SaysTheFaultInChineseWithItsCode) {
  const TFailureTextCase cases[] = {
      {CurlErrorText(6), "找不到服务器（域名无法解析）（6）"},
      {CurlErrorText(28), "连接超时（28）"},
      {CurlErrorText(56), "接收数据失败，连接被断开（56）"},
      // A code without words of its own keeps libcurl's, and its number.
      {CurlErrorText(2), "网络错误：Failed initialization（2）"},
      {HttpStatusText(404), "网页不存在（HTTP 404）"},
      {HttpStatusText(503), "服务器暂时不可用（HTTP 503）"},
      {HttpStatusText(418), "请求被服务器拒绝（HTTP 418）"},
      {HttpStatusText(599), "服务器出错（HTTP 599）"},
      {ReadTimeoutText(10000), "读取超时（10 秒内没有收到数据）"},
      {ReadTimeoutText(300), "读取超时（1 秒内没有收到数据）"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Text, c.Expected);
}

TEST_F(HttpTransferTest, AnEmptyGzipReplyIsEmpty) {
  THttpTransfer http;
  THttpResponse res;
  ASSERT_TRUE(http.Perform(Get(Url("/empty-gzip")), res)) << res.Error;
  EXPECT_EQ(res.Body, "");
}

// The plain 3 MiB body fails on arrival, while the 8 MiB bomb fails only after inflation, with its
// own text. In both cases Body is left empty.
TEST_F(HttpTransferTest, BodiesPastTheBoundFailTheirRequestOnly) {
  THttpTransfer http;
  THttpResponse res;
  THttpRequest big = Get(Url("/big"));
  big.MaxBodyBytes = 1 << 20;
  EXPECT_FALSE(http.Perform(big, res));
  EXPECT_EQ(res.Error, "回复超过 1 MB");
  EXPECT_EQ(res.Body, "");
  THttpRequest bomb = Get(Url("/bomb"));
  bomb.MaxBodyBytes = 1 << 20;
  EXPECT_FALSE(http.Perform(bomb, res));
  EXPECT_EQ(res.Error, "解压后的回复超过 1 MB");
  // Within the bound both come whole.
  big.MaxBodyBytes = bomb.MaxBodyBytes = 8 << 20;
  ASSERT_TRUE(http.Perform(big, res)) << res.Error;
  EXPECT_EQ(res.Body.size(), 3u << 20);
  ASSERT_TRUE(http.Perform(bomb, res)) << res.Error;
  EXPECT_EQ(res.Body.size(), 8u << 20);
}

// Seven requests run three at a time, with index 2 answering 404. Start runs in index order,
// responses keep request order whatever the finish order, and a second round plus a later Perform
// open no new connections.
TEST_F(HttpTransferTest, SeveralAtOnceKeepTheirOrderAndReuseTheirConnections) {
  THttpTransfer http;
  std::vector<THttpRequest> requests;
  for (const char* n : {"1", "2", "404", "4", "5", "6", "7"})
    requests.push_back(Get(Url("/slow/") + n));
  std::vector<size_t> started, ended;
  THttpTransfer::THooks hooks;
  hooks.Start = [&](size_t i) {
    started.push_back(i);
    return true;
  };
  hooks.Done = [&](size_t i, bool ok) {
    ended.push_back(i);
    EXPECT_EQ(ok, i != 2) << i;
  };
  std::vector<THttpResponse> responses;
  for (int round = 0; round < 2; ++round) {
    started.clear();
    ended.clear();
    ASSERT_TRUE(http.PerformAll(requests, responses, 3, hooks));
    EXPECT_EQ(started, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ended.size(), 7u);
    ASSERT_EQ(responses.size(), 7u);
    for (size_t i = 0; i < responses.size(); ++i)
      if (i != 2) EXPECT_EQ(responses[i].Body, "n" + std::to_string(i + 1));
    EXPECT_EQ(responses[2].Status, 404);
    EXPECT_EQ(responses[2].Error, "网页不存在（HTTP 404）");
  }
  EXPECT_EQ(mostAtOnce, 3);
  EXPECT_EQ(http.NewConnections(), 3) << "the second round reuses the first round's";
  THttpResponse one;
  EXPECT_TRUE(http.Perform(Get(Url("/slow/8")), one));
  EXPECT_EQ(http.NewConnections(), 3);
}

// Stopped turns true after the first Done. With two in flight, at most those two end, and the rest
// are marked 已停止 while PerformAll returns false.
TEST_F(HttpTransferTest, AStopAbandonsTheRest) {
  THttpTransfer http;
  std::vector<THttpRequest> requests(6, Get(Url("/slow/1")));
  int done = 0;
  THttpTransfer::THooks hooks;
  hooks.Done = [&](size_t, bool) { ++done; };
  hooks.Stopped = [&] { return done > 0; };
  std::vector<THttpResponse> responses;
  EXPECT_FALSE(http.PerformAll(requests, responses, 2, hooks));
  EXPECT_LE(done, 2);
  EXPECT_EQ(responses.back().Error, "已停止");
  // A refused start fails that request alone.
  hooks.Stopped = nullptr;
  // Refusing index 1 fails only that request, and PerformAll still returns true.
  hooks.Start = [](size_t i) { return i != 1; };
  ASSERT_TRUE(http.PerformAll(requests, responses, 2, hooks));
  EXPECT_EQ(responses[0].Body, "n1");
  EXPECT_EQ(responses[1].Error, "没有开始");
  EXPECT_EQ(responses[2].Body, "n1");
}

TEST_F(HttpTransferTest, QueuedRequestsGoOutFirstOnesFirstAndEndInTheirOwnRun) {
  THttpTransfer http;
  std::vector<std::string> ended;
  // Each Done records its name, then "!" for failure, then the body. The expected "again!" shows
  // that a failed 404 leaves Body empty.
  auto note = [&](const std::string& name) {
    return [&ended, name](THttpResponse& r, bool ok) {
      ended.push_back(name + (ok ? "" : "!") + r.Body);
    };
  };
  for (const char* n : {"1", "2", "3"})
    http.Queue(THttpTransfer::kQueued, Get(Url("/slow/") + n), note("q"));
  // Sent ahead of those waiting, and queued again from its own Done.
  http.Queue(
      THttpTransfer::kQueued, Get(Url("/slow/9")),
      [&](THttpResponse& r, bool) {
        ended.push_back("first" + r.Body);
        http.Queue(THttpTransfer::kQueued, Get(Url("/slow/404")), note("again"));
      },
      {}, true);
  // Four are pending: the three plus the one sent ahead. The re-queue happens only when that one's
  // Done runs.
  EXPECT_EQ(http.Pending(THttpTransfer::kQueued), 4u);
  // Runs until the first one has ended: one at a time, so nothing else has begun.
  ASSERT_TRUE(http.Run(THttpTransfer::kQueued, 1, [&] { return !ended.empty(); }));
  EXPECT_EQ(ended, (std::vector<std::string>{"firstn9"}));
  // A blocking call in between leaves the queue as it is.
  THttpResponse one;
  ASSERT_TRUE(http.Perform(Get(Url("/slow/7")), one));
  EXPECT_EQ(one.Body, "n7");
  EXPECT_EQ(ended.size(), 1u);
  EXPECT_EQ(http.Pending(THttpTransfer::kQueued), 4u);
  // This run ends the three waiting requests and the one re-queued from Done, two at a time.
  ASSERT_TRUE(http.Run(THttpTransfer::kQueued, 2));
  // Two at a time end in either order.
  std::sort(ended.begin() + 1, ended.end());
  EXPECT_EQ(ended, (std::vector<std::string>{"firstn9", "again!", "qn1", "qn2", "qn3"}));
  EXPECT_EQ(mostAtOnce, 2);
  // The blocking Perform and both runs together opened only two connections.
  EXPECT_EQ(http.NewConnections(), 2) << "one set of connections for every group";
  EXPECT_EQ(http.Pending(THttpTransfer::kQueued), 0u);
}

TEST_F(HttpTransferTest, ARequestEndedDuringAnotherGroupsRunWaitsForItsOwn) {
  THttpTransfer http;
  bool queuedDone = false;
  http.Queue(THttpTransfer::kQueued, Get(Url("/slow/1")),
             [&](THttpResponse&, bool) { queuedDone = true; });
  // Under way, then the other group runs past its end.
  ASSERT_TRUE(http.Run(THttpTransfer::kQueued, 1, [] { return true; }));
  // A new group, separate from kQueued, whose Run must not end kQueued's request.
  const int group = http.NewGroup();
  bool otherDone = false;
  http.Queue(group, Get(Url("/slow/2")), [&](THttpResponse&, bool) { otherDone = true; });
  http.Queue(group, Get(Url("/slow/3")), [&](THttpResponse&, bool) {});
  ASSERT_TRUE(http.Run(group, 1));
  EXPECT_TRUE(otherDone);
  EXPECT_FALSE(queuedDone);
  EXPECT_EQ(http.Pending(THttpTransfer::kQueued), 1u);
  ASSERT_TRUE(http.Run(THttpTransfer::kQueued, 1));
  EXPECT_TRUE(queuedDone);

  // A stopped run drops its group alone, and no Done of it runs later.
  int done = 0;
  http.Queue(THttpTransfer::kQueued, Get(Url("/slow/5")), [&](THttpResponse&, bool) { ++done; });
  for (int i = 0; i < 3; ++i)
    http.Queue(group, Get(Url("/slow/1")), [&](THttpResponse&, bool) { ++done; });
  // The fourth argument stops the run: Run returns false, this group's pending requests are
  // dropped, and kQueued keeps its one, whose Done alone raises done to 1.
  EXPECT_FALSE(http.Run(group, 2, {}, [] { return true; }));
  EXPECT_EQ(http.Pending(group), 0u);
  EXPECT_EQ(http.Pending(THttpTransfer::kQueued), 1u);
  ASSERT_TRUE(http.Run(THttpTransfer::kQueued, 1));
  EXPECT_EQ(done, 1);
}

TEST_F(HttpTransferTest, ALaunchedRequestGoesOutWhileItsOwnerDoesOtherWork) {
  THttpTransfer http;
  THttpResponse warm;
  ASSERT_TRUE(http.Perform(Get(Url("/gzip")), warm));  // a connection kept open
  bool done = false;
  http.Queue(THttpTransfer::kQueued, Get(Url("/arrive")), [&](THttpResponse& r, bool ok) {
    done = ok && r.Body == "here";
  });
  // Launch sends without waiting. The loop polls the server's counter for up to about two seconds.
  http.Launch(THttpTransfer::kQueued, 1);
  // Nothing of this thread drives it now, yet the server has it.
  for (int i = 0; i < 200 && arrived == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(arrived, 1);
  EXPECT_FALSE(done) << "its Done waits for a Run";
  ASSERT_TRUE(http.Run(THttpTransfer::kQueued, 1));
  EXPECT_TRUE(done);
  // The launched request reused the connection the warm-up opened.
  EXPECT_EQ(http.NewConnections(), 1);
}
