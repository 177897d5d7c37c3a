#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "support/CliRunner.h"
#include "support/MarketSim.h"

using namespace vistrel;

namespace {

// vistrel-cli with a home folder pointed at the stand-in and its key in the pool.
class CrawlCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::TMarketSimOptions options;
    options.ItemsPerShop = 25;
    options.PicturesPerItem = 0;
    sim = new test::TMarketSim(options);
  }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(cli.UseMarketSim(*sim)) << cli.Out; }
  // Standard output in `out`, standard error in `err`.
  int Run(const std::string& args) {
    const int status = cli.RunApart(args);
    out = cli.Out;
    err = cli.Err;
    return status;
  }
  // Only text ending in a newline counts: "a\nb\n" gives {a, b}, while "a\nb" gives just {a}.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(out.substr(start, end - start));
    return lines;
  }

  static test::TMarketSim* sim;
  test::TCliRunner cli;
  std::string out, err;
};

test::TMarketSim* CrawlCli::sim = nullptr;

TEST_F(CrawlCli, ShopPagesAsJson) {
  // The first shop of the catalogue, with all 25 items listed in its ItemIds.
  const auto shop = sim->Catalogue().front();
  ASSERT_EQ(Run("crawl --shop '" + shop.Nick + "' --json"), 0) << err;
  rapidjson::Document doc;
  doc.Parse(out.c_str());
  ASSERT_TRUE(doc.IsArray()) << out;
  ASSERT_EQ(doc.Size(), shop.ItemIds.size());
  std::vector<std::string> ids;
  for (const auto& item : doc.GetArray()) {
    ids.push_back(item["ItemID"].GetString());
    EXPECT_STRNE(item["Text"].GetString(), "");
  }
  // Sorted on both sides, so the order of pages and items does not matter, only that the sets are
  // equal.
  std::sort(ids.begin(), ids.end());
  auto expected = shop.ItemIds;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  // Progress went to the log: page 1 (20 items), page 2 (5), page 3 repeats page 2.
  EXPECT_NE(err.find("店铺第3页：新增0个宝贝，共25个"), std::string::npos) << err;
}

TEST_F(CrawlCli, ShopPagesInARangeAsLines) {
  const auto shop = sim->Catalogue().front();
  // Page 2 alone: the 5 items left after page 1's 20, plus one more line.
  ASSERT_EQ(Run("crawl --shop '" + shop.Nick + "' --from 2 --to 2"), 0) << err;
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 6u) << out;  // five items and the recommended best seller
  for (const auto& line : lines) EXPECT_NE(line.find('\t'), std::string::npos) << line;
}

TEST_F(CrawlCli, OnePage) {
  const auto shop = sim->Catalogue().front();
  std::string page = sim->BaseUrl() + "/shop/" + shop.Sid + "/search.htm?pageNum=1";
  ASSERT_EQ(Run("crawl '" + page + "'"), 0) << err;
  EXPECT_EQ(Lines().size(), 20u) << out;

  // An item page address names its own item.
  ASSERT_EQ(Run("crawl '" + sim->BaseUrl() + "/item.htm?id=" + shop.ItemIds[3] + "' --json"), 0);
  // A single-item address needs no page fetch to find its item, and its text is that placeholder.
  EXPECT_EQ(out, "[{\"ItemID\":\"" + shop.ItemIds[3] + "\",\"Text\":\"未知\"}]\n");

  // A page without item links says so and prints nothing.
  ASSERT_EQ(Run("crawl '" + sim->BaseUrl() + "/nothing.htm' --json"), 1);
  // Unlike the page above, a page that loads but holds no item links exits 0 and writes only to
  // standard error.
  ASSERT_EQ(Run("crawl '" + sim->BaseUrl() + "/_catalogue'"), 0) << err;
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("未搜索到宝贝连接！"), std::string::npos) << err;
}

// status is the expected exit code: 2 for input rejected before any request, 1 for a request that
// failed.
struct TFailCase {
  const char* name;
  std::string args;
  int status;
  const char* message;
};

// Makes gtest print a failing case by its name rather than its bytes.
void PrintTo(const TFailCase& c, std::ostream* os) { *os << c.name; }

class CrawlCliFails : public CrawlCli, public ::testing::WithParamInterface<TFailCase> {};

TEST_P(CrawlCliFails, WithItsMessage) {
  const auto& c = GetParam();
  EXPECT_EQ(Run(c.args), c.status) << err;
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
  EXPECT_EQ(out, "");
}

// RangeBeforeAccount shows that the page range is checked before the blank account.
// HttpsIsAnAddressToo shows that an uppercase scheme is accepted and then fails only at
// connecting. Names double as test names, so they must stay identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrawlCliFails,
    ::testing::Values(
        TFailCase{"RangeBeforeAccount", "crawl --shop ' ' --from 5 --to 4", 2,
                  "请设置正确的页码范围！"},
        TFailCase{"BlankAccount", "crawl --shop ' '", 2, "请输入店铺帐号！"},
        TFailCase{"UnknownShop", "crawl --shop no-such-seller", 1, "读取店铺信息失败！"},
        TFailCase{"NotAWebAddress", "crawl ftp://host/page.htm", 2, "请输入正确的搜索网址！"},
        TFailCase{"NoServer", "crawl http://127.0.0.1:1/page.htm", 1, "cannot read"},
        TFailCase{"HttpsIsAnAddressToo", "crawl HTTPS://127.0.0.1:1/page.htm", 1, "cannot read"},
        TFailCase{"NeitherUrlNorShop", "crawl", 2, "needs a URL"},
        TFailCase{"KeywordNeedsShop", "crawl http://x/ --keyword a", 2, "--shop"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
