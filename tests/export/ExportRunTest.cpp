#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "ExportFixture.h"
#include "export/ExportLayout.h"
#include "export/ExportRun.h"
#include "support/RecordingDialogs.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

// What a run tells its front end. `Slow` holds the worker back at every job: each change of a
// job is a step the worker hands to this thread and waits for.
class TRecordingObserver : public IExportObserver {
 public:
  void JobChanged(const TItemExpent& job) override {
    if (std::this_thread::get_id() != MainId) OffMainThread = true;
    if (Slow && job.ExpSt() == kExpStDone)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (OnJob) OnJob(job);
  }
  void ProgressChanged(const TExportProgress& progress) override { Progress.push_back(progress); }
  void LogLine(const std::string& line) override { Log.push_back(line); }
  void Finished() override { ++FinishedCount; }

  std::thread::id MainId = std::this_thread::get_id();
  bool OffMainThread = false;
  bool Slow = false;
  std::function<void(const TItemExpent&)> OnJob;
  std::vector<TExportProgress> Progress;
  std::vector<std::string> Log;
  int FinishedCount = 0;
};

class ExportRunTest : public ::testing::Test {
 protected:
  ExportRunTest() { MyComm->bStopExp = false; }
  ~ExportRunTest() override { MyComm->bStopExp = false; }

  void AddItems(int first, int count, const std::string& tag = "tag1") {
    Store.Db.Data->conData.Db().exec("BEGIN");
    for (int i = first; i < first + count; ++i)
      Store.AddItem(std::to_string(i), {{"ItemTag", tag}});
    Store.Db.Data->conData.Db().exec("COMMIT");
  }
  // Starts the run into `name` and serves this thread until it has finished.
  void RunTo(const std::string& name) {
    File = Store.Out / name;
    const int finished = Observer.FinishedCount;
    ASSERT_TRUE(Run.Start(File.string(), kExpTb5));
    EXPECT_TRUE(Run.Running()) << "Start returns before the worker has done anything";
    Store.Queue.ServeUntil([&] { return Observer.FinishedCount > finished; });
    EXPECT_FALSE(Run.Running());
  }
  // The item identifiers of the file's lines, by their titles.
  std::vector<std::string> Exported() {
    std::vector<std::string> ids;
    auto lines = test::ReadExportLines(File);
    for (size_t i = 3; i < lines.size(); ++i) {
      std::string title = test::SplitTabs(lines[i])[0];  // "测试宝贝 ID"
      ids.push_back(title.substr(title.rfind(' ') + 1, title.size() - title.rfind(' ') - 2));
    }
    return ids;
  }

  test::TExportStore Store;
  TRecordingObserver Observer;
  TExportRun Run{&Observer};
  fs::path File;
};

TEST_F(ExportRunTest, AChoiceIsExportedAndTheEndReported) {
  AddItems(1, 3);
  AddItems(9, 1, "other");
  // A description picture that was never downloaded is logged.
  Store.Db.Data->conData.Db().exec(
      "update tItem set description='<p><img src=\"http://img01.taobaocdn.com/lost.jpg\"></p>' "
      "where num_iid='2'");
  ASSERT_TRUE(Run.SetChoice(TExportChoice::Tag("tag1")));
  RunTo("tag.csv");
  EXPECT_EQ(Observer.FinishedCount, 1);
  EXPECT_FALSE(Observer.OffMainThread);
  EXPECT_TRUE(Run.Result().Ok());
  EXPECT_EQ(Run.Result().Counts.Lines, 3);
  EXPECT_EQ(Run.Result().File, File.string());
  EXPECT_EQ(Exported(), (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_EQ(Observer.Progress.size(), 3u);
  EXPECT_EQ(Observer.Progress.back().Done, 3);
  EXPECT_EQ(Observer.Progress.back().Total, 3);
  // The main log's lines of the run reached the observer, and none after it.
  ASSERT_FALSE(Observer.Log.empty());
  EXPECT_NE(Observer.Log[0].find("lost.jpg没有找到！"), std::string::npos) << Observer.Log[0];
  const size_t lines = Observer.Log.size();
  MyComm->Wlog("after the run");
  EXPECT_EQ(Observer.Log.size(), lines);
}

TEST_F(ExportRunTest, StopEndsTheRunAfterTheJobAtHand) {
  AddItems(1, 3);
  for (const char* id : {"1", "2", "3"}) Run.AddItem(Store.Load(id));
  Observer.OnJob = [&](const TItemExpent& job) {
    if (job.Num_iid() == "1" && job.ExpSt() == kExpStDone) Run.Stop();
  };
  RunTo("stopped.csv");
  EXPECT_EQ(Run.Result().End, TExpentThrCls::TEnd::Stopped);
  EXPECT_FALSE(Run.Result().Ok());
  EXPECT_TRUE(Run.Result().FileWritten);
  EXPECT_EQ(Exported(), std::vector<std::string>{"1"});
  EXPECT_EQ(ExpStText(Run.Jobs().GetItemOfNum_iid("3")->ExpSt()), std::string("等待执行"));

  // The same job list goes on in a new run and a new file.
  Observer.OnJob = nullptr;
  Run.Jobs().GetItemOfNum_iid("2")->Checked = true;
  EXPECT_EQ(Run.Jobs().ExportAgain(), 1);
  RunTo("rest.csv");
  EXPECT_TRUE(Run.Result().Ok());
  EXPECT_EQ(Exported(), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(Observer.FinishedCount, 2);
}

TEST_F(ExportRunTest, ItemsHandedOverDuringTheRunAreTakenByIt) {
  AddItems(1, 3);
  Run.AddItem(Store.Load("1"));
  Observer.OnJob = [&](const TItemExpent& job) {
    if (job.Num_iid() != "1" || job.ExpSt() != kExpStRunning) return;
    Run.AddItem(Store.Load("2"));
    Run.AddItem(Store.Load("3"));
    Run.AddItem(Store.Load("2"));
  };
  RunTo("handed.csv");
  EXPECT_EQ(Exported(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Run.Progress().Total, 3);
  EXPECT_EQ(Run.Progress().Done, 3);
}

TEST_F(ExportRunTest, RefusedStartsCreateNothing) {
  test::TRecordingDialogs dialogs;
  EXPECT_FALSE(Run.Start((Store.Out / "empty.csv").string(), kExpTb5));
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].text, "请先添加需要导出的宝贝列表！");
  EXPECT_FALSE(Run.Running());
  EXPECT_FALSE(fs::exists(Store.Out / "empty"));
  EXPECT_EQ(Observer.FinishedCount, 0);
}

// An item named twice in a request of identifiers is one job and one line, whether the two
// names fall into one portion or into two, and whether the worker outruns the feeding of the
// portions or not.
struct TDuplicateCase {
  const char* Name;
  int Items;     // distinct stored items 1000, 1001, ...
  int FirstAt;   // position of the first naming of item 1000 + FirstAt
  int SecondAt;  // position at which it is named again
  bool SlowWorker;
};

void PrintTo(const TDuplicateCase& c, std::ostream* os) { *os << c.Name; }

class ExportRunDuplicates : public ExportRunTest,
                            public ::testing::WithParamInterface<TDuplicateCase> {};

TEST_P(ExportRunDuplicates, AreExportedOnce) {
  const auto& c = GetParam();
  AddItems(1000, c.Items);
  std::vector<std::string> ids;
  for (int i = 0; i < c.Items; ++i) ids.push_back(std::to_string(1000 + i));
  ids.insert(ids.begin() + c.SecondAt, ids[c.FirstAt]);
  Observer.Slow = c.SlowWorker;
  ASSERT_TRUE(Run.SetChoice(TExportChoice::Ids(ids)));
  RunTo("ids.csv");
  EXPECT_TRUE(Run.Result().Ok());
  const auto exported = Exported();
  std::map<std::string, int> times;
  for (const auto& id : exported) ++times[id];
  EXPECT_EQ(times[ids[c.FirstAt]], 1);
  EXPECT_EQ(exported.size(), static_cast<size_t>(c.Items));
  EXPECT_EQ(Run.Progress().Total, c.Items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRunDuplicates,
    ::testing::Values(TDuplicateCase{"OnePortion", 20, 3, 10, false},
                      TDuplicateCase{"PortionsApart", 300, 0, 250, false},
                      TDuplicateCase{"PortionsApartSlowWorker", 300, 0, 250, true},
                      TDuplicateCase{"NearTheFeedSlowWorker", 300, 150, 210, true}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
