/*
 * Exercises TItemWeb::MyGet against a capture server and a TMarketSim: the request headers it
 * sends, reading GBK bodies whatever charset the page declares, inflating each encoding the sim
 * can serve, failing on empty, broken or error replies, timing out on a stalled page, and running
 * the idle hook while it waits on the main thread. One sim is shared by every fixture test, and
 * each test starts with its faults cleared. The global main-thread hook is set for one test only
 * and reset before that test ends.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "core/MainThread.h"
#include "core/TextCodec.h"
#include "support/CaptureServer.h"
#include "support/MarketSim.h"
#include "web/ItemWeb.h"

using namespace vistrel;

namespace {

// The body is GBK although both the meta tag and the header say UTF-8, so finding the UTF-8 link
// text shows that MyGet converts from GBK regardless of what the page declares.
TEST(PageFetch, SendsTheBrowserHeadersAndReadsGbkWhateverThePageSays) {
  test::TCaptureServer server;
  server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
    // GBK bytes under a page and a header that both claim UTF-8.
    res.set_content(ConvertCodePage("<html><head><meta charset=\"utf-8\"></head><body>"
                                    "<a href=\"item.htm?id=5\">女装</a></body></html>",
                                    "UTF-8", "GBK"),
                    "text/html; charset=utf-8");
  });
  server.Start();
  TItemWeb web;
  std::string stream;
  // MyGet returns a positive size on success; on failure LastError holds the reason that is
  // printed here.
  ASSERT_GT(web.MyGet(server.Url("/page"), stream), 0) << web.LastError();
  EXPECT_NE(stream.find("<a href=\"item.htm?id=5\">女装</a>"), std::string::npos) << stream;
  EXPECT_EQ(server.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(server.Header("User-Agent"),
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR "
            "2.0.50727)");
  EXPECT_EQ(server.Header("Accept-Encoding"), "gzip,deflate");
  EXPECT_EQ(server.Header("Connection"), "Keep-Alive");
  EXPECT_EQ(server.Header("Cache-Control"), "no-cache");

  tItemUrlList list;
  // The page holds a single item.htm link, so exactly one entry with its link text is expected.
  EXPECT_EQ(web.GetItemOfRes(stream, list), 1);
  EXPECT_EQ(list[0].Text, "女装");
}

class PageFetchFromStandIn : public ::testing::Test {
 protected:
  // The sim is built once for the suite, so every test shares its catalogue and its fault rules.
  static void SetUpTestSuite() { sim = new test::TMarketSim(); }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
  }
  // Clearing faults before each test stops a rule left by an earlier test, for example one whose
  // "times" was never used up, from reaching this one.
  void SetUp() override { ASSERT_TRUE(sim->Control(R"({"clear_faults":true})")); }
  // URL of the first item of the first shop in the sim's catalogue.
  std::string ItemPage() const {
    return sim->BaseUrl() + "/item.htm?id=" + sim->Catalogue().front().ItemIds.front();
  }
  static test::TMarketSim* sim;
};

test::TMarketSim* PageFetchFromStandIn::sim = nullptr;

struct TFaultCase {
  const char* name;
  const char* fault;  // members of a fault rule on item pages
  bool ok;
};

// Makes gtest print the case name rather than the raw bytes of the struct.
void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.name; }

class PageFetchFaults : public PageFetchFromStandIn,
                        public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(PageFetchFaults, InflatesOrFails) {
  const auto& c = GetParam();
  // Wraps the case's members in a rule for item pages; for Gzip this sends
  // {"fault":{"path":"/item.htm","encoding":"gzip"}}.
  ASSERT_TRUE(sim->Control(std::string(R"({"fault":{"path":"/item.htm",)") + c.fault + "}}"));
  TItemWeb web;
  // Starting from "old" lets the size check show that the body replaced the earlier contents
  // instead of being appended to them.
  std::string stream = "old";
  std::int64_t size = web.MyGet(ItemPage(), stream);
  if (c.ok) {
    ASSERT_GT(size, 0) << web.LastError();
    EXPECT_EQ(size, static_cast<std::int64_t>(stream.size()));
    EXPECT_NE(stream.find("掌柜："), std::string::npos);
    EXPECT_TRUE(IsValidUtf8(stream));
  } else {
    // Every failing case reports -1 and leaves a non-empty error text.
    EXPECT_EQ(size, -1);
    EXPECT_FALSE(web.LastError().empty());
  }
}

// Each case's name becomes the test name suffix, for example
// Cases/PageFetchFaults.InflatesOrFails/Gzip.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageFetchFaults,
    ::testing::Values(TFaultCase{"Plain", R"("encoding":"none")", true},
                      TFaultCase{"Gzip", R"("encoding":"gzip")", true},
                      TFaultCase{"UpperCaseGzip", R"("encoding":"GZIP")", true},
                      TFaultCase{"Deflate", R"("encoding":"deflate")", true},
                      TFaultCase{"RawDeflate", R"("encoding":"deflate-raw")", true},
                      TFaultCase{"EmptyBody", R"("empty_body":true)", false},
                      TFaultCase{"BrokenGzip", R"("encoding":"gzip","broken_body":true)", false},
                      TFaultCase{"NotFound", R"("status":404)", false},
                      TFaultCase{"ServerError", R"("status":500)", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageFetchFromStandIn, StalledPageTimesOut) {
  // The first item request stalls for 3000 ms, well past the 500 ms read timeout set below.
  ASSERT_TRUE(sim->Control(R"({"fault":{"path":"/item.htm","stall_ms":3000,"times":1}})"));
  TItemWeb web;
  web.SetReadTimeoutMs(500);
  std::string stream;
  EXPECT_EQ(web.MyGet(ItemPage(), stream), -1);
  EXPECT_EQ(web.LastError(), "读取超时（1 秒内没有收到数据）");
}

TEST_F(PageFetchFromStandIn, NoServerFails) {
  TItemWeb web;
  std::string stream;
  // Relies on nothing listening on loopback port 1, so the connect fails and MyGet returns -1.
  EXPECT_EQ(web.MyGet("http://127.0.0.1:1/search.htm", stream), -1);
}

// Stands in for the GUI's dispatcher: counts the idle calls made while a fetch waits.
class TCountingMainThread : public IMainThread {
 public:
  // The owner is the thread that built this object, which counts as the main thread.
  bool IsMainThread() const override { return std::this_thread::get_id() == FOwner; }
  // Runs the work inline on the calling thread.
  void Run(const std::function<void()>& fn) override { fn(); }
  void Idle() override { ++IdleCalls; }
  std::atomic<int> IdleCalls{0};

 private:
  std::thread::id FOwner = std::this_thread::get_id();
};

TEST_F(PageFetchFromStandIn, FetchOnTheMainThreadKeepsTheIdleHookRunning) {
  // Delays the first item reply by 400 ms so that MyGet has time to wait and call Idle.
  ASSERT_TRUE(sim->Control(R"({"fault":{"path":"/item.htm","latency_ms":400,"times":1}})"));
  TCountingMainThread mainThread;
  SetMainThread(&mainThread);
  TItemWeb web;
  std::string stream;
  EXPECT_GT(web.MyGet(ItemPage(), stream), 0);
  // Reset before the check below so the global never keeps a pointer to this stack object; the
  // EXPECT above does not leave the test early on failure.
  SetMainThread(nullptr);
  EXPECT_GT(mainThread.IdleCalls.load(), 0);
}

}  // namespace
