// Downloading a shop again: only its new items, or the stored ones with a history of what the
// shop changed, against a stand-in whose catalogue the test changes in between.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <set>

#include "CliDownloadFixture.h"

using namespace vistrel;

namespace {

// Adds helpers that read back the change history, one item's stored price, and which items of the
// first shop the last Run printed as done.
class CliRefresh : public test::CliDownload {
 protected:
  // "num_iid field: old -> new" of every recorded change, newest first.
  std::vector<std::string> Changes(const std::string& args = {}) {
    // Runs apart so that `out` keeps the last download's output. If the output is not an array, an
    // empty vector is returned so that callers' size checks fail without crashing. Every row must
    // carry a time.
    EXPECT_EQ(cli.RunApart("changes --json " + args), 0) << cli.Err;
    rapidjson::Document doc;
    doc.Parse(cli.Out.c_str());
    EXPECT_TRUE(doc.IsArray()) << cli.Out;
    std::vector<std::string> rows;
    if (!doc.IsArray()) return rows;
    for (const auto& r : doc.GetArray()) {
      EXPECT_FALSE(std::string(r["time"].GetString()).empty());
      rows.push_back(std::string(r["num_iid"].GetString()) + " " + r["field"].GetString() + ": " +
                     r["old"].GetString() + " -> " + r["new"].GetString());
    }
    return rows;
  }
  // Calls Items, which replaces `out`. The `<not stored>` answer makes a missing item fail any
  // price comparison.
  std::string StoredPrice(const std::string& id) {
    for (const auto& item : Items().GetArray())
      if (id == item["num_iid"].GetString()) return item["price"].GetString();
    return "<not stored>";
  }
  std::set<std::string> Downloaded() const {
    std::set<std::string> ids;
    // The catalogue is read again on each call, so items added later through add_items are
    // included. Only lines from the last Run are searched.
    const auto shops = sim->Catalogue();
    for (const auto& id : shops.at(0).ItemIds)
      if (Has(id + "\t下载完成\t")) ids.insert(id);
    return ids;
  }
};

// Stores items 0 and 2 first. The first only-new run finds 5 items, 2 of them stored, and
// downloads only 1, 3 and 4.
TEST_F(CliRefresh, OnlyNewDownloadsExactlyTheItemsNotStored) {
  Start(Shop(5, 0));
  const auto& ids = shop.ItemIds;
  ASSERT_EQ(Run("download " + ids[0] + " " + ids[2]), 0) << out;

  ASSERT_EQ(Run("download --shop " + shop.Nick + " --only-new"), 0) << out;
  EXPECT_TRUE(Has("找到 5 个宝贝：已在库中 2 个，新宝贝 3 个")) << out;
  EXPECT_TRUE(Has("共 3 个任务：下载完成 3")) << out;
  EXPECT_EQ(Downloaded(), (std::set<std::string>{ids[1], ids[3], ids[4]})) << out;

  // Adds two copies with new numbers and titles. The next run finds 7 items, 5 of them stored, and
  // downloads just the two new numbers.
  ASSERT_TRUE(sim->Control(R"({"add_items":{"shop":")" + shop.Nick + R"(","items":[
      {"copy_of":")" + ids[0] + R"(","num_iid":880000001,"title":"新品一"},
      {"copy_of":")" + ids[1] + R"(","num_iid":880000002,"title":"新品二"}]}})"));
  ASSERT_EQ(Run("download --shop " + shop.Nick + " --only-new"), 0) << out;
  EXPECT_TRUE(Has("找到 7 个宝贝：已在库中 5 个，新宝贝 2 个")) << out;
  EXPECT_EQ(Downloaded(), (std::set<std::string>{"880000001", "880000002"})) << out;

  ASSERT_EQ(Run("download --shop " + shop.Nick + " --only-new"), 0) << out;
  // With nothing new, no task runs at all.
  EXPECT_TRUE(Has("找到 7 个宝贝：已在库中 7 个，新宝贝 0 个")) << out;
  EXPECT_FALSE(Has("下载完成")) << out;
  EXPECT_EQ(Items().Size(), 7u);
  // The initial downloads and the only-new runs add no change rows.
  EXPECT_TRUE(Changes().empty()) << "first downloads record nothing";
}

TEST_F(CliRefresh, ARefreshRecordsEachChangeOnceAndNothingWhenNothingChanged) {
  Start(Shop(3, 1));
  const auto& ids = shop.ItemIds;
  ASSERT_EQ(Run("download --shop " + shop.Nick + " --tag 夏季"), 0) << out;
  const std::string oldPrice = StoredPrice(ids[0]);
  // Changes the price and quantity of ids[0] and the title of ids[1]. That gives three change rows
  // in all.
  ASSERT_TRUE(sim->Control(R"({"change_items":[{"num_iid":")" + ids[0] +
                           R"(","price":"9.90","num":5},{"num_iid":")" + ids[1] +
                           R"(","title":"换了标题"}]})"));

  ASSERT_EQ(Run("refresh --shop " + shop.Nick), 0) << out;
  EXPECT_TRUE(Has("共 3 个任务：下载完成 3")) << out;
  auto rows = Changes();
  ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(rows);
  const std::set<std::string> got(rows.begin(), rows.end());
  // The price set as "9.90" is recorded and stored as "9.9".
  EXPECT_TRUE(got.count(ids[0] + " 宝贝价格: " + oldPrice + " -> 9.9")) << ::testing::PrintToString(rows);
  // The old quantity and title are the generated ones.
  size_t numRows = 0, titleRows = 0;
  for (const auto& r : rows) {
    // `rfind(prefix, 0) == 0` is a prefix test. The old value is not fixed, so only the item, the
    // field and the new value are checked.
    numRows += r.rfind(ids[0] + " 宝贝数量: ", 0) == 0 && r.ends_with(" -> 5");
    titleRows += r.rfind(ids[1] + " 宝贝名称: ", 0) == 0 && r.ends_with(" -> 换了标题");
  }
  EXPECT_EQ(numRows, 1u) << ::testing::PrintToString(rows);
  EXPECT_EQ(titleRows, 1u) << ::testing::PrintToString(rows);
  EXPECT_EQ(StoredPrice(ids[0]), "9.9");
  EXPECT_EQ(Items("--tag 夏季").Size(), 3u) << "a refresh keeps the items' tags";

  // Refreshing by tag with an unchanged catalogue adds no rows. Filtering by id leaves ids[1]'s
  // one title row, and a date in the far future leaves none.
  ASSERT_EQ(Run("refresh --tag 夏季"), 0) << out;
  EXPECT_EQ(Changes().size(), 3u) << "nothing changed, nothing recorded";
  EXPECT_EQ(Changes("--ids " + ids[1]).size(), 1u);
  EXPECT_EQ(Changes("--since 2999-01-01").size(), 0u);

  ASSERT_EQ(Run("changes"), 0);
  // The text form puts the id, the new value and the field, separated by tabs.
  EXPECT_TRUE(Has(ids[1] + "\t换了标题\t宝贝名称\t")) << out;
}

TEST_F(CliRefresh, AnItemGoneFromTheShopIsMarkedAndKept) {
  Start(Shop(3, 1));
  const auto& ids = shop.ItemIds;
  ASSERT_EQ(Run("download --shop " + shop.Nick), 0) << out;
  ASSERT_TRUE(sim->Control(R"({"remove_items":[")" + ids[2] + R"("]})"));

  // ids[2] is gone from the shop and 123 was never stored. Either is enough for exit 1, while
  // ids[0] still refreshes.
  EXPECT_EQ(Run("refresh --ids " + ids[2] + " " + ids[0] + " 123"), 1) << out;
  EXPECT_TRUE(Has(ids[2] + "\t下载错误\t宝贝已下架或不存在")) << out;
  EXPECT_TRUE(Has(ids[0] + "\t下载完成\t")) << out;
  EXPECT_TRUE(Has("宝贝 123 不在库中")) << out;
  EXPECT_EQ(Items().Size(), 3u) << "the gone item stays";
  // The gone item is kept, and its single change row flips the off-shelf flag from no to yes.
  EXPECT_EQ(Changes(), std::vector<std::string>{ids[2] + " 下架: 否 -> 是"});

  // A second refresh reports the same error but records no second change.
  EXPECT_EQ(Run("refresh --shop " + shop.Nick), 1) << out;
  EXPECT_TRUE(Has("共 3 个任务：下载完成 2，下载错误 1")) << out;
  EXPECT_EQ(Changes().size(), 1u) << "marked once";
  SQLite::Database db((cli.Data() / "Data.db").string());
  // The removal reason is kept in tItemGone, and the item's tImgInfo rows remain.
  EXPECT_EQ(db.execAndGet("SELECT num_iid || ' ' || reason FROM tItemGone").getString(),
            ids[2] + " 宝贝已下架或不存在");
  EXPECT_GT(db.execAndGet("SELECT count(*) FROM tImgInfo WHERE num_iid='" + ids[2] + "'").getInt(), 0);
}

}  // namespace
