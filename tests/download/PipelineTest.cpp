// A pipelined worker takes the next task while the current item's pictures come in: the tasks
// still end one after another in the order taken, a stop returns the task taken ahead as it
// was, and the store holds what one item at a time would have stored.
#include <SQLiteCpp/Database.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <set>

#include "DownloadFixture.h"
#include "core/MyComm.h"
#include "core/SecretCipher.h"
#include "download/ItemCls.h"
#include "support/StoreDigest.h"

using namespace vistrel;

namespace {

class Pipeline : public test::DownloadFixture {
 protected:
  static test::TMarketSimOptions Shop(int items, int pictures) {
    test::TMarketSimOptions o;
    o.ItemsPerShop = items;
    o.PicturesPerItem = pictures;
    o.DescKb = 1;
    o.ExtraArgs = {"--large-every", "0"};
    return o;
  }
  void AddAllTasks() {
    for (const auto& id : ItemIds()) AddTask(id, true, true);
  }
  // Every status a task's row showed, in order, by task.
  void RecordStatuses() {
    taskView.SetOnChange([this](const TTextListView::TRowText& row) {
      // A row tells each cell apart; a task starts out waiting.
      auto& seen = statuses[row.Caption];
      const int before = seen.empty() ? tItemCls::kWaiting : seen.back();
      if (row.StateIndex != before) {
        seen.push_back(row.StateIndex);
        if (row.StateIndex == tItemCls::kLoaded || row.StateIndex == tItemCls::kFailed)
          ended.push_back(row.Caption);
      }
      held = 0;
      for (const auto& [id, s] : statuses) held += !s.empty() && s.back() == tItemCls::kLoading;
      mostHeld = std::max(mostHeld, held);
      if (onChange) onChange(row);
    });
  }
  rapidjson::Document Stats() {
    rapidjson::Document stats;
    stats.Parse(Sim().Get("/_stats").c_str());
    return stats;
  }

  std::map<std::string, std::vector<int>> statuses;
  std::vector<std::string> ended;
  int held = 0, mostHeld = 0;
  std::function<void(const TTextListView::TRowText&)> onChange;
};

struct OrderCase {
  const char* Name;
  bool Pipelined;
  int MostHeld;  // tasks in "下载中..." at once, one worker
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.Name; }

class PipelineOrder : public Pipeline, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PipelineOrder, TasksEndOneAfterAnotherInTheOrderTaken) {
  SetPictureTransfers(3);
  pipeline = GetParam().Pipelined;
  StartSim(Shop(6, 2));
  // Pictures that take a while, so the next call is in long before the current item ends.
  ASSERT_TRUE(Sim().Control(R"({"fault":{"path":"/img/","latency_ms":30}})"));
  AddAllTasks();
  RecordStatuses();
  RunWorkers(1);

  std::vector<std::string> listOrder;
  for (int i = 0; i < tasks.Count(); ++i) {
    listOrder.push_back(tasks[i].Num_iid());
    EXPECT_EQ(statuses[tasks[i].Num_iid()],
              (std::vector<int>{tItemCls::kLoading, tItemCls::kLoaded}))
        << tasks[i].Num_iid() << " " << tasks[i].Remark();
  }
  EXPECT_EQ(ended, listOrder);
  EXPECT_EQ(mostHeld, GetParam().MostHeld);
  EXPECT_EQ(MethodCalls("taobao.item.get"), 6);
  EXPECT_EQ(Count("select count(*) from tItem where IsimgAOk=1 and IsimgBOk=1"), 6);
  EXPECT_EQ(workerView.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PipelineOrder,
                         ::testing::Values(OrderCase{"Pipelined", true, 2},
                                           OrderCase{"OneItemAtATime", false, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct StopCase {
  const char* Name;
  int StopOnTask;  // stop as this task's row shows...
  int32_t StopOnStatus;  // ...this status
  int Stored;            // tasks stored before the stop, from the first
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Name; }

class PipelineStop : public Pipeline, public ::testing::WithParamInterface<StopCase> {};

TEST_P(PipelineStop, TheTaskTakenAheadWaitsAgainUntouched) {
  const StopCase& c = GetParam();
  SetPictureTransfers(4);
  StartSim(Shop(3, 3));
  // The second item's call is answered long before the first item's pictures.
  ASSERT_TRUE(Sim().Control(R"({"fault":{"path":"/img/","latency_ms":150}})"));
  AddAllTasks();
  RecordStatuses();
  const std::string stopId = tasks[c.StopOnTask].Num_iid();
  onChange = [&](const TTextListView::TRowText& row) {
    if (row.Caption == stopId && row.StateIndex == c.StopOnStatus) running.StopAll();
  };
  RunWorkers(1);

  ASSERT_FALSE(statuses[tasks[1].Num_iid()].empty());
  EXPECT_EQ(statuses[tasks[1].Num_iid()].front(), tItemCls::kLoading) << "taken ahead";
  for (int i = 0; i < tasks.Count(); ++i) {
    const tItemCls& t = tasks[i];
    if (i < c.Stored) {
      EXPECT_EQ(t.GetSt(), tItemCls::kLoaded) << i;
      continue;
    }
    EXPECT_EQ(t.GetSt(), tItemCls::kWaiting) << i;
    EXPECT_EQ(t.Remark(), "") << i;
    EXPECT_EQ(t.Title(), "未知") << i;
    EXPECT_EQ(t.ItemID, 0) << i;
  }
  EXPECT_EQ(Count("select count(*) from tItem"), c.Stored);
  EXPECT_EQ(Count("select count(distinct num_iid) from tImgInfo"), c.Stored);
  EXPECT_EQ(Count("select count(distinct num_iid) from tDescImg"), c.Stored);
  // No file of the task taken ahead stays: each file is one of a stored row.
  EXPECT_EQ(Files(ItemFolder()).size(), size_t(Count("select count(*) from tImgInfo")));
  EXPECT_EQ(Files(DescFolder()).size(),
            size_t(Count("select count(distinct FileName) from tDescImg")));
  EXPECT_LE(MethodCalls("taobao.item.get"), 2) << "no call more than one ahead";
  EXPECT_TRUE(statuses[tasks[2].Num_iid()].empty()) << "the third task was never taken";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, PipelineStop,
    ::testing::Values(StopCase{"AsTheSecondIsTakenAhead", 1, tItemCls::kLoading, 0},
                      StopCase{"AsTheFirstIsStored", 0, tItemCls::kLoaded, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

struct StoreCase {
  int Workers;
  bool SameFiles;  // one worker reuses exactly what one item at a time reuses
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.Workers << " workers"; }

class PipelineStore : public Pipeline, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(PipelineStore, HoldsTheRowsAndPicturesOfOneItemAtATime) {
  SetPictureTransfers(4);
  StartSim(Shop(8, 2));
  ASSERT_TRUE(Sim().Control(R"({"fault":{"path":"/img/","latency_ms":0,"latency_max_ms":20}})"));
  AddAllTasks();
  std::string digests[2];
  size_t itemFiles[2] = {}, descFiles[2] = {};
  for (int run = 0; run < 2; ++run) {
    pipeline = run == 1;
    RunWorkers(GetParam().Workers);
    ASSERT_EQ(tasks.CountOf(tItemCls::kLoaded), 8);
    digests[run] = test::StoreDigest(data.Data->conData.Db(), ItemFolder(), DescFolder());
    itemFiles[run] = Files(ItemFolder()).size();
    descFiles[run] = Files(DescFolder()).size();
    // A fresh store and folders for the other mode.
    data.Data->conData.Db().exec("delete from tItem; delete from tImgInfo; delete from tDescImg");
    for (const auto& folder : {ItemFolder(), DescFolder()})
      for (const auto& file : Files(folder)) std::filesystem::remove(file);
    for (int i = 0; i < tasks.Count(); ++i) tasks[i].SetGetSt(tItemCls::kWaiting);
  }
  EXPECT_FALSE(digests[0].empty());
  EXPECT_EQ(digests[1], digests[0]);
  EXPECT_EQ(itemFiles[1], itemFiles[0]);
  if (GetParam().SameFiles) {
    EXPECT_EQ(descFiles[1], descFiles[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, PipelineStore,
                         ::testing::Values(StoreCase{1, true}, StoreCase{3, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.Workers) + "Workers";
                         });

TEST_F(Pipeline, EachKeysCallLimitHoldsWhileCallsGoAhead) {
  SetPictureTransfers(3);
  StartSim(Shop(6, 1));
  const std::string second = "21000002", secret = "sandbox-second-key-secret";
  ASSERT_TRUE(Sim().Control(R"({"add_keys":[{"app_key":")" + second + R"(","app_secret":")" +
                            secret + R"("}]})"));
  ASSERT_TRUE(Sim().Control(R"({"key_limits":{")" + test::TMarketSim::DefaultAppKey() +
                            R"(":4}})"));
  // The first key is chosen first; the second takes over when it is refused.
  data.Data->conData.Db().exec("update tAppKeyInfo set Priority=1");
  data.Data->conData.Db().exec(
      "insert into tAppKeyInfo(appkey,appsecret,IsOk,UseCount,ErrCount,Priority) values('" +
      second + "','" + EncryptStrHex(secret) + "',1,0,0,0)");
  AddAllTasks();
  RunWorkers(1);

  EXPECT_EQ(tasks.CountOf(tItemCls::kLoaded), 6);
  rapidjson::Document stats = Stats();
  const auto& keys = stats["keys"];
  EXPECT_EQ(keys[test::TMarketSim::DefaultAppKey().c_str()]["calls"].GetInt64(), 4);
  EXPECT_EQ(keys[test::TMarketSim::DefaultAppKey().c_str()]["errors"]["7"].GetInt64(), 1);
  EXPECT_EQ(keys[second.c_str()]["calls"].GetInt64(), 2);
  // Every reply is counted against the key that was sent.
  EXPECT_EQ(Text("select UseCount || '/' || ErrCount from tAppKeyInfo where appkey='" +
                 test::TMarketSim::DefaultAppKey() + "'"),
            "4/1");
  EXPECT_EQ(Text("select UseCount || '/' || ErrCount from tAppKeyInfo where appkey='" + second +
                 "'"),
            "2/0");
}

}  // namespace
