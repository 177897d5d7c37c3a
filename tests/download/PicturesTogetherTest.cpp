// An item's pictures fetched several at a time: what the one-at-a-time worker writes, in the
// same order, over connections kept for the whole run.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "DownloadFixture.h"
#include "core/MyComm.h"
#include "download/ItemCls.h"
#include "html/DescImageList.h"
#include "support/TempDir.h"

using namespace vistrel;

namespace {

// Each test starts the Sim server with its own shop, adds tasks and runs workers, then compares
// the rows in the store and the files on disk against what the server sends.
class PicturesTogether : public test::DownloadFixture {
 protected:
  // One shop with the given item and picture counts; extra Sim arguments are appended after the
  // ones every test here passes.
  static test::TMarketSimOptions Shop(int items, int pictures,
                                      std::vector<std::string> extra = {}) {
    test::TMarketSimOptions o;
    o.ItemsPerShop = items;
    o.PicturesPerItem = pictures;
    o.DescKb = 1;
    o.ExtraArgs = {"--large-every", "0"};
    o.ExtraArgs.insert(o.ExtraArgs.end(), extra.begin(), extra.end());
    return o;
  }
  // The stand-in's bytes for a picture address.
  std::string PictureBytes(const std::string& url) {
    return Sim().Get(url.substr(Sim().BaseUrl().size()));
  }
  // Reads one counter from the server's "/_stats" JSON.
  int64_t StatsNumber(const char* name) {
    rapidjson::Document stats;
    stats.Parse(Sim().Get("/_stats").c_str());
    // Gives -1 when the reply fails to parse or lacks the counter, so a later EXPECT_GE(…, 1)
    // reports it instead of the lookup throwing.
    return stats.HasParseError() || !stats.HasMember(name) ? -1 : stats[name].GetInt64();
  }
};

TEST_F(PicturesTogether, PicturesKeepTheirOrderPositionsAndFiles) {
  // Three picture transfers run at once, so the order the files finish in and the order rows are
  // written in can differ.
  SetPictureTransfers(3);
  // Pictures answered after random delays end out of order.
  StartSim(Shop(1, 6));
  // Each request under "/img/" waits a random 0–60 ms.
  ASSERT_TRUE(Sim().Control(R"({"fault":{"path":"/img/","latency_ms":0,"latency_max_ms":60}})"));
  const std::string id = ItemIds()[0];
  tItemCls& task = AddTask(id, true, true);
  std::vector<std::string> texts;
  // Keeps the first cell's text each time it changes, so the steps the worker reports can be
  // checked in order afterwards.
  workerView.SetOnChange([&](const TTextListView::TRowText& row) {
    // A row reports its text and its icon apart.
    if (!row.SubItems.empty() && (texts.empty() || texts.back() != row.SubItems[0]))
      texts.push_back(row.SubItems[0]);
  });
  RunWorkers(1);
  ASSERT_EQ(task.GetSt(), tItemCls::kLoaded) << task.Remark();
  // Both picture flags of the item are set, concatenated as "11".
  EXPECT_EQ(Text("select IsimgAOk || IsimgBOk from tItem"), "11");

  // Rows in the item's order, positions counted up, each file the picture of its own row.
  for (int type : {0, 1}) {
    // ImgType 0 and 1 are checked separately, with rows in insert order.
    SQLite::Statement rows(data.Data->conData.Db(),
                           "select position, url, FileName, IsLoadOk from tImgInfo where ImgType=" +
                               std::to_string(type) + " order by ImgInfoID");
    int count = 0, lastPosition = -1;
    while (rows.executeStep()) {
      ++count;
      // Positions rise strictly in insert order even though transfers ended in random order.
      EXPECT_GT(rows.getColumn(0).getInt(), lastPosition);
      lastPosition = rows.getColumn(0).getInt();
      EXPECT_EQ(rows.getColumn(3).getInt(), 1);
      // Each file is compared with the server's bytes for the url in the same row, so a file
      // written under another concurrent picture's name fails here.
      EXPECT_EQ(test::ReadFile(ItemFolder() + rows.getColumn(2).getString() + ".tbi"),
                PictureBytes(rows.getColumn(1).getString()))
          << rows.getColumn(1).getString();
    }
    // The test expects six rows of type 0, one per picture the shop was built with, and three of
    // type 1.
    EXPECT_EQ(count, type == 0 ? 6 : 3);
  }
  // Description pictures recorded in the order the description first shows them.
  std::vector<std::string> urls, firstSeen;
  GetDescImageList(Text("select description from tItem"), urls);
  // Keeps each url's first appearance; for example a description showing a, b, a, c gives a, b, c,
  // which must equal the tDescImg rows in id order.
  for (const auto& url : urls)
    if (std::find(firstSeen.begin(), firstSeen.end(), url) == firstSeen.end())
      firstSeen.push_back(url);
  SQLite::Statement desc(data.Data->conData.Db(),
                         "select url, FileName from tDescImg order by DescImgID");
  std::vector<std::string> recorded;
  while (desc.executeStep()) {
    recorded.push_back(desc.getColumn(0).getString());
    EXPECT_EQ(test::ReadFile(DescFolder() + desc.getColumn(1).getString()),
              PictureBytes(recorded.back()));
  }
  EXPECT_EQ(recorded, firstSeen);

  // Each pass counts its own pictures as they end (at most every 100 ms), then says it is
  // done.
  std::vector<std::string> mainTexts;
  for (const auto& t : texts)
    if (t.rfind("正在下载宝贝图片", 0) == 0) mainTexts.push_back(t);
  // At least the opening and closing texts; the counted steps between them may be few because
  // updates are limited to one per 100 ms.
  ASSERT_GE(mainTexts.size(), 2u);
  EXPECT_EQ(mainTexts.front(), "正在下载宝贝图片...");
  EXPECT_EQ(mainTexts.back(), "正在下载宝贝图片成功！");
  int lastCount = 0;
  // Skips the first and last texts; each one between must carry a count above the one before it.
  for (size_t i = 1; i + 1 < mainTexts.size(); ++i) {
    int count = 0;
    // The Chinese prefix is matched byte for byte, so sscanf returns 1 only when a number follows
    // it.
    ASSERT_EQ(std::sscanf(mainTexts[i].c_str(), "正在下载宝贝图片 %d/6", &count), 1)
        << mainTexts[i];
    EXPECT_GT(count, lastCount);
    lastCount = count;
  }
  // For example, three distinct description pictures give "正在下载宝贝说明图片 3/3".
  const std::string descDone = "正在下载宝贝说明图片 " + std::to_string(firstSeen.size()) + "/" +
                               std::to_string(firstSeen.size());
  EXPECT_NE(std::find(texts.begin(), texts.end(), descDone), texts.end()) << descDone;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "正在下载款式图片成功！"), texts.end());
}

TEST_F(PicturesTogether, OneFailingPictureMarksOnlyItsOwnRow) {
  SetPictureTransfers(4);
  StartSim(Shop(1, 5));
  const std::string id = ItemIds()[0];
  tItemCls& task = AddTask(id, true, false);
  RunWorkers(1);
  ASSERT_EQ(task.GetSt(), tItemCls::kLoaded) << task.Remark();
  // Picks the picture two places after the lowest position; with positions 0..4 that is position
  // 2, matching the "11011" checked below.
  const std::string failing = Text(
      "select url from tImgInfo where ImgType=0 and position=(select min(position)+2 from "
      "tImgInfo where ImgType=0)");
  // The fault path drops the base url, so it matches the request path the server sees.
  ASSERT_TRUE(Sim().Control(R"({"fault":{"path":")" + failing.substr(Sim().BaseUrl().size()) +
                            R"(","status":404}})"));

  // Puts the task back to waiting so the second run fetches the same item again, now meeting the
  // 404.
  task.SetGetSt(tItemCls::kWaiting);
  RunWorkers(1);
  // The item is stored; its failed picture keeps it among those to download again.
  EXPECT_EQ(task.GetSt(), tItemCls::kFailed);
  EXPECT_EQ(task.Remark(), "宝贝信息下载成功！宝贝图片下载失败！");
  // Still eight rows after two runs: the rerun leaves no duplicates behind.
  EXPECT_EQ(Count("select count(*) from tImgInfo"), 5 + 3);
  EXPECT_EQ(Text("select group_concat(IsLoadOk, '') from (select IsLoadOk from tImgInfo where "
                 "ImgType=0 order by position)"),
            "11011");
  EXPECT_EQ(Text("select IsimgAOk from tItem"), "0");
  SQLite::Statement rows(data.Data->conData.Db(),
                         "select url, FileName from tImgInfo where IsLoadOk=1");
  while (rows.executeStep())
    EXPECT_EQ(test::ReadFile(ItemFolder() + rows.getColumn(1).getString() + ".tbi"),
              PictureBytes(rows.getColumn(0).getString()));
  // The failed picture's FileName must have no file at all.
  EXPECT_FALSE(std::filesystem::exists(
      ItemFolder() + Text("select FileName from tImgInfo where IsLoadOk=0") + ".tbi"))
      << "no empty file passes for the failed picture";
}

struct ReuseCase {
  int Transfers;
  // The highest number of connections the server may count for the run.
  int MostConnections;  // over the whole run, one worker
};

// Adds test parameters to the PicturesTogether fixture.
class ConnectionReuse : public PicturesTogether, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(ConnectionReuse, AWorkerKeepsItsConnectionsForTheWholeRun) {
  SetPictureTransfers(GetParam().Transfers);
  // Six items with three pictures each, and the server adds 5 ms to each new connection.
  StartSim(Shop(6, 3, {"--connect-latency-ms", "5"}));
  for (const auto& id : ItemIds()) AddTask(id, true, true);
  // Clears the server's counters, so connections and requests cover only this run.
  ASSERT_TRUE(Sim().Control(R"({"reset_stats":true})"));
  RunWorkers(1);
  EXPECT_EQ(Count("select count(*) from tItem where IsimgAOk=1 and IsimgBOk=1"), 6);
  // The item calls and the pictures share them too.
  const int64_t connections = StatsNumber("connections");
  EXPECT_GE(connections, 1);
  // With one transfer at a time the run must use a single connection; with three, at most three.
  EXPECT_LE(connections, GetParam().MostConnections);
  // More than ten requests per item on average over the six items, all carried by those few
  // connections.
  EXPECT_GT(StatsNumber("requests"), 6 * 10);
}

INSTANTIATE_TEST_SUITE_P(Transfers, ConnectionReuse,
                         ::testing::Values(ReuseCase{1, 1}, ReuseCase{3, 3}), [](const auto& info) {
                           return std::to_string(info.param.Transfers) + "AtATime";
                         });

TEST_F(PicturesTogether, StopDuringTheBatchLeavesTheItemUnstoredAndItsTaskWaiting) {
  SetPictureTransfers(4);
  StartSim(Shop(1, 4));
  ASSERT_TRUE(Sim().Control(R"({"fault":{"path":"/img/","latency_ms":30}})"));
  tItemCls& task = AddTask(ItemIds()[0], true, true);
  workerView.SetOnChange([&](const TTextListView::TRowText& row) {
    // Stops every worker as soon as the first of four pictures is reported done.
    if (!row.SubItems.empty() && row.SubItems[0] == "正在下载宝贝图片 1/4") running.StopAll();
  });
  RunWorkers(1);
  // The task is back to waiting with no remark, and none of the item's rows are kept.
  EXPECT_EQ(task.GetSt(), tItemCls::kWaiting);
  EXPECT_EQ(task.Remark(), "");
  EXPECT_EQ(Count("select count(*) from tItem"), 0);
  EXPECT_EQ(Count("select count(*) from tImgInfo"), 0);
  EXPECT_EQ(Count("select count(*) from tDescImg"), 0);
  // At most five requests in all, under the bound the test sets.
  EXPECT_LE(StatsNumber("requests"), 1 + 4) << "later pictures never begin";
}

}  // namespace
