#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "ExportFixture.h"
#include "export/ExportLayout.h"
#include "export/ExportRun.h"
#include "export/PackageAddress.h"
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

// The stop lets the jobs at hand end and takes no other: the file holds exactly the lines of the
// jobs shown "导出完成", the first jobs in order; every other job waits, and the next run into a
// new file takes exactly those, so each item ends in one of the two packages.
class ExportRunStop : public ExportRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExportRunStop, LeavesNoJobHalfDone) {
  // The stop comes as the first job is taken, a point the test sees whatever the machine's
  // speed (a job shows its end only once its line is written, which may be after all are made).
  std::vector<std::string> all;
  for (int i = 1; i <= 40; ++i) all.push_back(std::to_string(i));
  AddItems(1, 40);
  for (const auto& id : all) Run.AddItem(Store.Load(id));
  Run.SetWorkers(GetParam());
  Observer.Slow = true;
  Observer.OnJob = [&](const TItemExpent& job) {
    if (job.Num_iid() == "1" && job.ExpSt() == kExpStRunning) Run.Stop();
  };
  RunTo("stopped.csv");
  EXPECT_EQ(Run.Result().End, TExpentThrCls::TEnd::Stopped);
  EXPECT_FALSE(Run.Result().Ok());
  EXPECT_TRUE(Run.Result().FileWritten);
  const auto first = Exported();
  ASSERT_FALSE(first.empty());
  ASSERT_LT(first.size(), all.size());
  EXPECT_EQ(first, std::vector<std::string>(all.begin(), all.begin() + first.size()));
  if (GetParam() == 1) {
    EXPECT_EQ(first, std::vector<std::string>{"1"});
  }
  std::vector<std::string> done, waiting;
  for (const auto& id : all) {
    const TItemExpent* job = Run.Jobs().GetItemOfNum_iid(id);
    const std::string status = ExpStText(job->ExpSt());
    if (status == "导出完成") {
      done.push_back(id);
    } else {
      EXPECT_EQ(status, "等待执行") << id;
      EXPECT_EQ(job->Remark(), "") << id;
      waiting.push_back(id);
    }
  }
  EXPECT_EQ(done, first);
  EXPECT_EQ(Run.Progress().Done, static_cast<int>(first.size()));

  Observer.OnJob = nullptr;
  Observer.Slow = false;
  RunTo("rest.csv");
  EXPECT_TRUE(Run.Result().Ok());
  EXPECT_EQ(Exported(), waiting);
  EXPECT_EQ(Observer.FinishedCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Workers, ExportRunStop, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

// A rule that meets the matcher's limit on one item's text (a pattern that backtracks without
// end) fails that item alone, naming the rule by its list, number and pattern; the other items
// are exported and the run ends as a run with an error job.
struct TRuleLimitCase {
  const char* Name;
  bool Title;
  const char* Says;
};

void PrintTo(const TRuleLimitCase& c, std::ostream* os) { *os << c.Name; }

class ExportRunRuleLimit : public ExportRunTest,
                           public ::testing::WithParamInterface<TRuleLimitCase> {};

TEST_P(ExportRunRuleLimit, FailsOnlyTheItemItMeetsAndNamesTheRule) {
  const bool title = GetParam().Title;
  Store.SaveRules(tFilerOptions{foRegExList, foRegExTitleKey}, [&](TFilerDescCls& r) {
    auto& list = title ? r.RegExTitleKey : r.MyRegExList();
    list.push_back({"b", "b"});
    list.push_back({"(x+x+)+y", "z"});
  });
  AddItems(1, 3);
  const std::string hostile = std::string(40, 'x') + "-y";
  Store.Db.Data->conData.Db().exec(
      title ? "update tItem set title='" + hostile + "' where num_iid='2'"
            : "update tItem set description='<p>" + hostile + "</p>' where num_iid='2'");
  ASSERT_TRUE(Run.SetChoice(TExportChoice::Tag("tag1")));
  Run.SetWorkers(2);
  RunTo("limit.csv");
  EXPECT_EQ(Run.Result().End, TExpentThrCls::TEnd::Done) << Run.Result().Error;
  EXPECT_TRUE(Run.Result().FileWritten);
  EXPECT_FALSE(Run.Result().Ok());
  EXPECT_EQ(Run.Result().Counts.FailedJobs, 1);
  EXPECT_EQ(Run.Progress().Failed, 1);
  EXPECT_EQ(Exported(), (std::vector<std::string>{"1", "3"}));
  const TItemExpent* failed = Run.Jobs().GetItemOfNum_iid("2");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(ExpStText(failed->ExpSt()), "导出错误");
  for (const std::string& said : {std::string("导出失败：") + GetParam().Says,
                                  std::string("“(x+x+)+y”"), std::string("回溯步数超过上限")})
    EXPECT_NE(failed->Remark().find(said), std::string::npos) << failed->Remark();
  EXPECT_TRUE(Store.Db.Log.Contains("导出失败：2 " + std::string(GetParam().Says)));
}

INSTANTIATE_TEST_SUITE_P(Rules, ExportRunRuleLimit,
                         ::testing::Values(TRuleLimitCase{"Description", false, "描述替换规则第 2 条"},
                                           TRuleLimitCase{"Title", true, "标题替换规则第 2 条"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Several jobs at a time, yet the file and the package are those of one worker: lines in the
// order of the jobs, each picture copied once though many items show it.
TEST_F(ExportRunTest, ThePackageIsTheSameWhateverTheNumberOfWorkers) {
  const std::string host = "http://img01.taobaocdn.com/";
  Store.Db.Data->conData.Db().exec("BEGIN");
  for (int i = 1; i <= 80; ++i) {
    const std::string id = std::to_string(i);
    const std::string own = host + "own" + id + ".jpg";
    Store.AddItem(id, {{"description", "<p>第" + id + "件<img src=\"" + own + "\"><img src=\"" +
                                           host + "banner.jpg\"></p>"},
                       {"title", "宝贝 " + id}});
    Store.AddPicture(id, 0, 1);
    Store.AddPicture(id, 1, 1, "1627207:28341");
    Store.AddDescPicture(id, own, "own" + id + ".jpg", "own picture " + id);
    Store.AddDescPicture(id, host + "banner.jpg", "banner.jpg", "the shop's banner");
  }
  Store.Db.Data->conData.Db().exec("COMMIT");
  // Addresses for another machine's folder, so that the two packages may lie apart.
  TPackageOptions package;
  ASSERT_TRUE(TPackageAddress::ParseTarget("D:\\上传\\", package, nullptr));
  std::map<int, std::string> files;
  std::map<int, std::vector<std::string>> pictures;
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    const fs::path folder = Store.Out / std::to_string(workers);
    fs::create_directories(folder);
    TExportRun run;
    run.SetWorkers(workers);
    ASSERT_TRUE(run.SetChoice(TExportChoice::All()));
    ASSERT_TRUE(run.Start((folder / "shop.csv").string(), kExpTb5, package));
    Store.Queue.ServeUntil([&] { return !run.Running(); });
    EXPECT_TRUE(run.Result().Ok());
    EXPECT_EQ(run.Result().Counts.Lines, 80);
    EXPECT_EQ(run.Result().Counts.DescPictures, 81);
    EXPECT_EQ(run.Result().Counts.ItemPictures, 160);
    files[workers] = test::ReadFile(folder / "shop.csv");
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      pictures[workers].push_back(fs::relative(entry.path(), folder).string() + " " +
                                  (entry.is_regular_file() ? test::ReadFile(entry.path())
                                                           : std::string("folder")));
    std::sort(pictures[workers].begin(), pictures[workers].end());
  }
  EXPECT_TRUE(files[1] == files[4]) << "the export files differ";
  EXPECT_EQ(pictures[1], pictures[4]);
}

// The lines of the finished jobs were in a file that could not be put in place (its folder was
// removed while the run went on): no job may claim "导出完成", each ends "导出错误" with the
// reason, and the result says the file is not written and why.
class ExportRunUnwritten : public ExportRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExportRunUnwritten, EndsEveryJobInErrorWithTheReason) {
  AddItems(1, 6);
  for (int i = 1; i <= 6; ++i) Run.AddItem(Store.Load(std::to_string(i)));
  Run.SetWorkers(GetParam());
  const fs::path folder = Store.Out / "gone";
  fs::create_directories(folder);
  std::set<std::string> done;
  Observer.OnJob = [&](const TItemExpent& job) {
    if (job.ExpSt() == kExpStDone && done.insert(job.Num_iid()).second && done.size() == 6)
      fs::remove_all(folder);
  };
  const int finished = Observer.FinishedCount;
  ASSERT_TRUE(Run.Start((folder / "lost.csv").string(), kExpTb5));
  Store.Queue.ServeUntil([&] { return Observer.FinishedCount > finished; });
  ASSERT_EQ(done.size(), 6u);
  const TExportResult& r = Run.Result();
  EXPECT_FALSE(r.FileWritten);
  EXPECT_FALSE(r.FileError.empty());
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.FileFailure(),
            "导出文件未能写入：" + (folder / "lost.csv").string() + "（" + r.FileError + "）");
  for (int i = 1; i <= 6; ++i) {
    const TItemExpent* job = Run.Jobs().GetItemOfNum_iid(std::to_string(i));
    EXPECT_STREQ(ExpStText(job->ExpSt()), "导出错误") << i;
    EXPECT_EQ(job->Remark(), "导出文件未能写入：" + r.FileError) << i;
  }
  EXPECT_EQ(Run.Progress().Done, 6);
  EXPECT_EQ(Run.Progress().Failed, 6);
  EXPECT_TRUE(Store.Db.Log.Contains("导出文件写入失败："));
}

INSTANTIATE_TEST_SUITE_P(Workers, ExportRunUnwritten, ::testing::Values(1, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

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
