/*
 * Tests download workers end to end against the Sim server. Tasks are added to the fixture's tasks
 * list, and workers run through RunWorkers or StartItemLoadWorkers. The tests check task statuses,
 * rows in the task and worker views, the stored tItem and tImgInfo rows, and the picture files.
 * OnChange callbacks on the views let a test watch state changes or stop the workers mid-download.
 */
#include <SQLiteCpp/Database.h>

#include <map>
#include <set>

#include "DownloadFixture.h"
#include "core/MyComm.h"
#include "download/ItemCls.h"
#include "download/ThrItemLoad.h"

using namespace vistrel;

namespace {

class Workers : public test::DownloadFixture {};

test::TMarketSimOptions Shop(int items, int pictures) {
  test::TMarketSimOptions o;
  o.ItemsPerShop = items;
  o.PicturesPerItem = pictures;
  o.DescKb = 1;
  o.ExtraArgs = {"--large-every", "0"};
  return o;
}

TEST_F(Workers, ThreeWorkersDownloadEachOfTenTasksExactlyOnce) {
  auto o = Shop(10, 1);
  o.LatencyMs = 20;  // so that the workers overlap
  StartSim(o);
  auto ids = ItemIds();
  ASSERT_EQ(ids.size(), 10u);
  for (const auto& id : ids) AddTask(id, true, true);
  // The task row caption is the item identifier. A change counts as a take only when a row enters
  // loading from some other state.
  std::map<std::string, int> taken;  // how often each task went to "下载中..."
  std::map<std::string, int> state;
  taskView.SetOnChange([&](const TTextListView::TRowText& row) {
    if (row.StateIndex == tItemCls::kLoading && state[row.Caption] != tItemCls::kLoading)
      ++taken[row.Caption];
    state[row.Caption] = row.StateIndex;
  });

  RunWorkers(3);

  for (const auto& id : ids) EXPECT_EQ(taken[id], 1) << id;
  std::set<int> itemIds;
  for (int i = 0; i < tasks.Count(); ++i) {
    const tItemCls& t = tasks[i];
    EXPECT_EQ(t.GetSt(), tItemCls::kLoaded) << t.Num_iid() << " " << t.Remark();
    EXPECT_EQ(t.Remark(), "下载成功！");
    EXPECT_NE(t.Title(), "未知") << "the downloaded title replaces it";
    EXPECT_GT(t.ItemID, 0);
    itemIds.insert(t.ItemID);
  }
  // Ten distinct ItemIDs show that each task was stored as its own item.
  EXPECT_EQ(itemIds.size(), 10u);
  EXPECT_EQ(Count("select count(*) from tItem where IsimgAOk=1 and IsimgBOk=1"), 10);
  // Exactly ten item-get calls show that no task was fetched twice.
  EXPECT_EQ(MethodCalls("taobao.item.get"), 10);
  EXPECT_EQ(workerView.Count(), 0) << "every worker row is removed";
  // Rows show what the tasks hold.
  auto rows = taskView.Rows();
  ASSERT_EQ(rows.size(), 10u);
  // Task row cells follow the task: title, tag, status text, 是 for both picture options, and the
  // remark.
  EXPECT_EQ(rows[0].SubItems, (std::vector<std::string>{tasks[0].Title(), "20240101", "下载完成",
                                                        "是", "是", "下载成功！"}));
  EXPECT_EQ(rows[0].StateIndex, tItemCls::kLoaded);
}

TEST_F(Workers, WorkersBeyondTheWaitingTasksEndAtOnce) {
  StartSim(Shop(2, 0));
  // Item calls are slow, so the two busy workers are still at them when the others end.
  ASSERT_TRUE(Sim().Control(
      R"({"fault":{"path":"/router/rest","method":"taobao.item.get","latency_ms":1500}})"));
  for (const auto& id : ItemIds()) AddTask(id, false, false);
  int peakRows = 0;
  workerView.SetOnChange([&](const auto&) { peakRows = std::max(peakRows, workerView.Count()); });
  MyComm->bStopGet = false;
  // Five workers are started directly, each given a new worker row, although only two tasks are
  // waiting.
  StartItemLoadWorkers(tasks, running, 5, [&] { return workerView.AddRow(1); });
  // Each worker gets its row at start, so all five rows exist before any worker ends.
  EXPECT_EQ(workerView.Count(), 5);
  ASSERT_TRUE(ServeUntil([&] { return running.Count() == 2; }));
  EXPECT_EQ(tasks.CountOf(tItemCls::kLoading), 2);
  // The three workers without a task have already ended and their rows are removed, while the two
  // busy ones keep theirs.
  EXPECT_EQ(workerView.Count(), 2);
  main.ServeUntil([&] { return running.Count() == 0; });
  EXPECT_EQ(tasks.CountOf(tItemCls::kLoaded), 2);
  EXPECT_EQ(workerView.Count(), 0);
}

TEST_F(Workers, StopDuringThePicturePassesLeavesTheItemUnstoredAndItsTaskWaiting) {
  StartSim(Shop(1, 3));
  // One picture at a time: the stop lands between two of them.
  SetPictureTransfers(1);
  tItemCls& task = AddTask(ItemIds()[0], true, true);
  // Stop as the first main picture begins: it is still written, nothing after it.
  workerView.SetOnChange([&](const TTextListView::TRowText& row) {
    // rfind at position 0 is a prefix test. It stops every worker as soon as a worker row reports
    // that it is starting a main-picture download.
    if (!row.SubItems.empty() && row.SubItems[0].rfind("正在下载宝贝图片http", 0) == 0)
      running.StopAll();
  });
  RunWorkers(1);

  // A stopped task goes back to waiting with no remark and the title 未知. The item is not stored,
  // and no picture rows are written.
  EXPECT_EQ(task.GetSt(), tItemCls::kWaiting);
  EXPECT_EQ(task.Remark(), "");
  EXPECT_EQ(task.Title(), "未知");
  EXPECT_EQ(Count("select count(*) from tItem"), 0);
  EXPECT_EQ(Count("select count(*) from tImgInfo"), 0);
  auto files = Files(ItemFolder());
  ASSERT_EQ(files.size(), 1u) << "the picture being fetched stays; the property pass is skipped";
  EXPECT_EQ(files[0].extension(), ".tbi");
  EXPECT_GT(std::filesystem::file_size(files[0]), 0u);
  // The description pass still begins, and ends after its first picture.
  EXPECT_EQ(Files(DescFolder()).size(), 1u);
}

TEST_F(Workers, BothPictureOptionsOffStoresTheItemAlone) {
  StartSim(Shop(1, 2));
  tItemCls& task = AddTask(ItemIds()[0], false, false, "无图");
  RunWorkers(1);
  EXPECT_EQ(task.GetSt(), tItemCls::kLoaded);
  EXPECT_EQ(task.Remark(), "下载成功！");
  // The concatenated columns read 00无图: both picture flags are 0 and the tag is as given.
  EXPECT_EQ(Text("select IsimgAOk || IsimgBOk || ItemTag from tItem"), "00无图");
  EXPECT_EQ(Count("select count(*) from tImgInfo"), 0);
  EXPECT_TRUE(Files(ItemFolder()).empty());
  EXPECT_TRUE(Files(DescFolder()).empty());
}

TEST_F(Workers, MainAndPropertyPicturesAreStoredWithTheirFiles) {
  StartSim(Shop(1, 3));
  tItemCls& task = AddTask(ItemIds()[0], true, false);
  RunWorkers(1);
  ASSERT_EQ(task.GetSt(), tItemCls::kLoaded) << task.Remark();
  // 3 main pictures and (3 + 1) / 2 property pictures, each a ".tbi" file under its name.
  EXPECT_EQ(Count("select count(*) from tImgInfo where ImgType=0 and IsLoadOk=1"), 3);
  EXPECT_EQ(Count("select count(*) from tImgInfo where ImgType=1 and IsLoadOk=1"), 2);
  SQLite::Statement s(data.Data->conData.Db(), "select FileName from tImgInfo");
  int found = 0;
  while (s.executeStep()) {
    std::string name = s.getColumn(0).getString();
    // Each stored file name is 32 characters long. The file is ItemFolder() joined directly with
    // the name and .tbi.
    EXPECT_EQ(name.size(), 32u);
    found += std::filesystem::exists(ItemFolder() + name + ".tbi");
  }
  EXPECT_EQ(found, 5);
  // The folder holds exactly these five files and nothing else.
  EXPECT_EQ(Files(ItemFolder()).size(), 5u);
}

TEST_F(Workers, WithoutAUsableKeyWorkersEndAndLeaveTheTasksAlone) {
  StartSim(Shop(1, 0), /*withKey=*/false);
  tItemCls& task = AddTask(ItemIds()[0], true, true);
  bool idle = false;
  // The callback runs when the list has no workers left, so idle shows the list reached that
  // point.
  TThrItemLoadList list([&] { idle = true; });
  MyComm->bStopGet = false;
  StartItemLoadWorkers(tasks, list, 2, [&] { return workerView.AddRow(1); });
  // The workers end on their own, with no item call made, because no usable key exists.
  main.ServeUntil([&] { return list.Count() == 0; });
  // Ended workers are released before checking that the task stayed waiting.
  list.FreeEnded();
  EXPECT_TRUE(idle);
  EXPECT_EQ(task.GetSt(), tItemCls::kWaiting);
  EXPECT_EQ(workerView.Count(), 0);
  EXPECT_EQ(MethodCalls("taobao.item.get"), 0);
}

}  // namespace
