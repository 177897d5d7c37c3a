/*
 * Tests that a task list saved from one download session reads back into another as the same rows,
 * and that broken list files are refused with a Chinese reason while the destination is left as it
 * was. It also covers the tasks-per-minute pace of a run. TDownloadSession collects tasks through
 * AddNewItem or AddSavedTasks. SaveTaskList writes them to a file. ReadTaskList and ParseTaskList
 * fill a vector of TSavedTask, or else return false with an error message. The rate cases start a
 * TDownloadRate from one set of counts and update it with a later set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "download/DownloadRate.h"
#include "download/DownloadSession.h"
#include "download/TaskListFile.h"
#include "support/TempDir.h"

using namespace vistrel;

namespace {

using TRow = std::tuple<std::string, std::string, std::string, bool, bool, int32_t, std::string>;

// Flattens each task, in list order, into identifier, title, tag, both picture options, status and
// remark, so that two whole sessions can be compared with one EXPECT_EQ.
std::vector<TRow> Rows(const TDownloadSession& s) {
  std::vector<TRow> rows;
  for (int i = 0; i < s.Tasks().Count(); ++i) {
    const tItemCls& t = s.Tasks()[i];
    rows.emplace_back(t.Num_iid(), t.Title(), t.ItemTag(), t.IsLoadImgA(), t.IsLoadImgB(),
                      t.GetSt(), t.Remark());
  }
  return rows;
}

std::filesystem::path Fixture(const std::string& name) {
  return std::filesystem::path(VISTREL_TEST_DATA) / "download" / name;
}

TEST(TaskList, ASavedListOpensAsTheSameRowsAndMergesByIdentifier) {
  TDownloadSession first;
  // The options set here apply to the tasks added after them, until the next SetNewTaskOptions.
  // The padded tag must survive the round trip unchanged, because the Rows comparison below
  // includes it.
  first.SetNewTaskOptions({" 春季 ", true, false});
  first.AddNewItem("1001", "连衣裙 \"长款\"");
  first.AddNewItem("1002", "未知").SetGetSt(tItemCls::kFailed);
  first.Tasks()[1].SetRemark("下載宝贝信息失败！[0]");
  first.SetNewTaskOptions({"夏", false, true});
  first.AddNewItem("1003", "凉鞋").SetGetSt(tItemCls::kLoaded);
  test::TTempDir dir;
  std::string error;
  ASSERT_TRUE(SaveTaskList(dir / "list.json", first.Tasks(), &error)) << error;
  // Saving again over an existing file must succeed as well, not only a first save.
  ASSERT_TRUE(SaveTaskList(dir / "list.json", first.Tasks(), &error)) << "replaces the file";
  // Counting directory entries checks that exactly one file, list.json, remains after the two
  // saves.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
      << "no temporary file is left behind";

  std::vector<TSavedTask> saved;
  ASSERT_TRUE(ReadTaskList(dir / "list.json", saved, &error)) << error;
  TDownloadSession second;
  // AddSavedTasks returns how many tasks it added. All three are new to an empty session, and
  // their failed and loaded statuses feed the counts.
  EXPECT_EQ(second.AddSavedTasks(saved), 3);
  EXPECT_EQ(Rows(second), Rows(first));
  EXPECT_EQ(second.Counts().Failed, 1);
  EXPECT_EQ(second.Counts().Loaded, 1);

  TDownloadSession merged;
  merged.SetNewTaskOptions({"本地", true, true});
  merged.AddNewItem("1002", "已在列表");
  // Identifier 1002 is already in this session, so only 1001 and 1003 are added. The result is 2,
  // and the list grows from 1 to 3.
  EXPECT_EQ(merged.AddSavedTasks(saved), 2);
  ASSERT_EQ(merged.Tasks().Count(), 3);
  EXPECT_EQ(merged.Tasks()[0].Title(), "已在列表") << "a listed task keeps its values";
  EXPECT_EQ(merged.Tasks()[0].GetSt(), tItemCls::kWaiting);
  // Added tasks go after the tasks already listed, in the order they appear in the file, so 1001
  // sits at index 1.
  EXPECT_EQ(merged.Tasks()[1].Num_iid(), "1001");
}

TEST(TaskList, MissingValuesTakeTheirDefaultsAndAHeldTaskWaits) {
  std::vector<TSavedTask> saved;
  std::string error;
  ASSERT_TRUE(ReadTaskList(Fixture("tasks.json"), saved, &error)) << error;
  TDownloadSession s;
  ASSERT_EQ(s.AddSavedTasks(saved), 4);
  // A saved task that was loading or otherwise held comes back waiting. Row 3 shows the defaults
  // for missing values: the title 未知, an empty tag, both picture options on, and an empty remark.
  EXPECT_EQ(Rows(s)[2], TRow("1003", "凉鞋", "夏季", true, true, tItemCls::kWaiting, ""));
  EXPECT_EQ(Rows(s)[3], TRow("1004", "未知", "", true, true, tItemCls::kWaiting, ""));
  EXPECT_EQ(s.Counts().Waiting, 2);
}

struct BrokenCase {
  const char* File;
  const char* Says;
};

class BrokenTaskList : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTaskList, IsRefusedWithItsReasonAndChangesNothing) {
  // The vector starts with one entry so that a refused read can be shown to neither clear nor
  // append.
  std::vector<TSavedTask> saved(1);
  saved[0].Num_iid = "keep";
  std::string error;
  EXPECT_FALSE(ReadTaskList(Fixture(GetParam().File), saved, &error));
  EXPECT_NE(error.find(GetParam().Says), std::string::npos) << error;
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Num_iid, "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenTaskList,
    ::testing::Values(BrokenCase{"BrokenCutShort.json", "JSON 在第"},
                      BrokenCase{"BrokenNotATaskList.json", "不是任务列表文件"},
                      BrokenCase{"BrokenTaskWithoutId.json", "第 2 个任务没有数字ID"},
                      BrokenCase{"BrokenNotItemIds.json", "第 2 个任务“abc”"},
                      BrokenCase{"BrokenStatus.json", "第 1 个任务（1001）有不正确的值"},
                      BrokenCase{"BrokenOption.json", "有不正确的值"},
                      BrokenCase{"BrokenNewerVersion.json", "版本比本程序新"},
                      BrokenCase{"NoSuchFile.json", "无法读取文件"}),
    [](const auto& info) {
      // Turns the file name up to its first dot into the test name, for example NoSuchFile.json
      // into NoSuchFile.
      std::string name = info.param.File;
      return name.substr(0, name.find('.'));
    });

// Identifiers that are not an item's are each named as written (a space too), and the list is
// refused whole: nothing is trimmed into an identifier that is listed already.
TEST(TaskList, EveryIdentifierThatIsNotAnItemsIsNamed) {
  std::vector<TSavedTask> saved;
  std::string error;
  // The list is refused as a whole, and the vector that started empty stays empty.
  EXPECT_FALSE(ReadTaskList(Fixture("BrokenNotItemIds.json"), saved, &error));
  EXPECT_TRUE(saved.empty());
  for (const char* named : {"有 3 个任务的数字ID不是宝贝的数字ID", "第 2 个任务“abc”",
                            "第 3 个任务“../../etc/passwd”", "第 5 个任务“ 46629061464 ”"})
    EXPECT_NE(error.find(named), std::string::npos) << named << " in " << error;
  // Task 4 has an item identifier, so it must not be named among the bad ones.
  EXPECT_EQ(error.find("第 4 个任务"), std::string::npos) << error;

  std::string many = R"({"format": "vistrel-tasks", "tasks": [)";
  // Builds twelve tasks whose identifier holds a JSON-escaped newline, so every one of them is
  // rejected.
  for (int i = 0; i < 12; ++i) many += std::string(i ? "," : "") + R"({"Num_iid": "1\n2"})";
  EXPECT_FALSE(ParseTaskList(many + "]}", saved, &error));
  // The control character is shown as \x0A. At most ten bad tasks are named, with the tenth
  // followed by "，等" and the eleventh left out.
  EXPECT_NE(error.find("第 10 个任务“1\\x0A2”，等"), std::string::npos) << error;
  EXPECT_EQ(error.find("第 11 个任务"), std::string::npos) << error;
}

// A file that is not JSON says where and what in Chinese, not in the reader's English.
TEST(TaskList, AFileThatIsNotJsonSaysWhereInChinese) {
  std::vector<TSavedTask> saved;
  std::string error;
  // Two objects with no comma between them, on the second line of the text, give the parser a
  // syntax error to report.
  EXPECT_FALSE(
      ParseTaskList("{\"format\": \"vistrel-tasks\",\n \"tasks\": [{} {}]}", saved, &error));
  EXPECT_NE(error.find("JSON 在第 2 行"), std::string::npos) << error;
  EXPECT_NE(error.find("缺少逗号或“]”"), std::string::npos) << error;
  // Finding no lowercase ASCII letter anywhere in the message shows that no English text from the
  // JSON reader leaked through.
  EXPECT_EQ(error.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << error;
}

// Pace of a run: ended tasks per minute since the start, and the time the rest will take.
struct RateCase {
  const char* Name;
  TDownloadCounts AtStart, Now;
  int Seconds;
  double PerMinute;
  int SecondsLeft;
};

class DownloadRate : public ::testing::TestWithParam<RateCase> {};

// The pace counts only tasks that ended (loaded or failed) after Start. It is not based on the
// totals.
TEST_P(DownloadRate, FollowsTheTasksEndedSinceTheStart) {
  const RateCase& c = GetParam();
  TDownloadRate rate;
  // A fixed point one hour after the clock's epoch, passed explicitly, keeps the test independent
  // of the real clock.
  const auto t0 = TDownloadRate::TClock::time_point{} + std::chrono::hours(1);
  rate.Start(c.AtStart, t0);
  rate.Update(c.Now, t0 + std::chrono::seconds(c.Seconds));
  EXPECT_DOUBLE_EQ(rate.ItemsPerMinute(), c.PerMinute);
  EXPECT_EQ(rate.SecondsLeft(), c.SecondsLeft);
}

// Worked cases. TenAMinute: 8+2 tasks ended in 60 s, giving 10 a minute, and the 18+2 waiting or
// loading take 120 s. EarlierRunsDoNotCount: the ended count goes from 10 to 11 in 30 s, giving 2
// a minute, and 1 left takes 30 s. AllDone: 4 in 120 s gives 2 a minute, with 0 s left.
// ThirdsRoundUp: 1 in 20 s gives 3 a minute, and 2 left take 40 s. NothingEndedYet: no ended tasks
// gives a rate of 0 and -1 seconds left.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadRate,
    ::testing::Values(
        // Tasks, Waiting, Loading, Loaded, Failed
        RateCase{"NothingEndedYet", {10, 8, 2, 0, 0}, {10, 8, 2, 0, 0}, 30, 0, -1},
        RateCase{"TenAMinute", {30, 30, 0, 0, 0}, {30, 18, 2, 8, 2}, 60, 10, 120},
        RateCase{"EarlierRunsDoNotCount", {12, 2, 0, 9, 1}, {12, 0, 1, 10, 1}, 30, 2, 30},
        RateCase{"AllDone", {4, 4, 0, 0, 0}, {4, 0, 0, 3, 1}, 120, 2, 0},
        RateCase{"ThirdsRoundUp", {3, 3, 0, 0, 0}, {3, 2, 0, 1, 0}, 20, 3, 40}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
