/*
 * End-to-end tests of the `download` command and its usage errors. Each test calls Start, runs
 * `download` with shop names, identifiers, item and page addresses or task files, and then checks
 * the per-task lines and summary it prints, the JSON item list, the picture folders or the
 * database. Faults are injected through `sim->Control`. Separate cases cover a missing key, a task
 * file nested too deep, and Ctrl-C sent to a background run.
 */
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <regex>

#include "CliDownloadFixture.h"
#include "html/DescImageList.h"

using namespace vistrel;
using vistrel::test::CliDownload;

namespace {

TEST_F(CliDownload, ShopWithPicturesIsStoredAndListed) {
  Start(Shop(4, 1));
  ASSERT_EQ(Run("download --shop " + shop.Nick + " --threads 3 --tag 春季"), 0) << out;
  EXPECT_TRUE(Has("共 4 个任务：下载完成 4，下载错误 0，等待执行 0")) << out;
  for (const auto& id : shop.ItemIds) EXPECT_TRUE(Has(id + "\t下载完成\t下载成功！\t")) << id;

  // The header check must come before Items, because Items replaces `out`.
  ASSERT_EQ(Run("items list"), 0);
  EXPECT_TRUE(Has("数字ID\t宝贝名称\t宝贝价格\t用户标识")) << out;
  rapidjson::Document items = Items("--tag 春季");
  ASSERT_EQ(items.Size(), 4u);
  for (const auto& item : items.GetArray()) {
    EXPECT_TRUE(item["IsimgAOk"].GetBool());
    EXPECT_TRUE(item["IsimgBOk"].GetBool());
    EXPECT_EQ(item["ItemPictures"].GetInt(), 1);
    EXPECT_EQ(item["PropPictures"].GetInt(), 1);
    EXPECT_GT(item["DescPictures"].GetInt(), 0);
  }
  // A tag that no task used gives an empty list, so the list above was filtered by tag and not
  // returned whole.
  EXPECT_EQ(Items("--tag 其他").Size(), 0u);
  size_t pictures = 0;
  for (const auto& e : std::filesystem::directory_iterator(cli.Home() / "宝贝图片"))
    pictures += e.is_regular_file();
  // Eight is four items times the one item picture and one property picture asserted for each.
  EXPECT_EQ(pictures, 8u);
  EXPECT_FALSE(std::filesystem::is_empty(cli.Home() / "宝贝详情图片"));
}

TEST_F(CliDownload, IdentifiersItemAddressesAndPagesMakeOneTaskEach) {
  Start(Shop(3, 1));
  // The three inputs take three forms: a bare identifier, an item page address and a shop search
  // page. Together they must make exactly three tasks. The addresses are single-quoted so the
  // shell passes `?` and `=` through.
  const std::string page = sim->BaseUrl() + "/shop/" + shop.Sid + "/search.htm?pageNum=1";
  const std::string itemPage = sim->BaseUrl() + "/item.htm?id=" + shop.ItemIds[1];
  ASSERT_EQ(Run("download " + shop.ItemIds[0] + " '" + itemPage + "' '" + page +
                "' --no-item-pictures --no-desc-pictures --tag 无图"),
            0)
      << out;
  EXPECT_TRUE(Has("共 3 个任务：下载完成 3")) << out;
  rapidjson::Document items = Items();
  ASSERT_EQ(items.Size(), 3u);
  for (const auto& item : items.GetArray()) {
    EXPECT_STREQ(item["ItemTag"].GetString(), "无图");
    EXPECT_FALSE(item["IsimgAOk"].GetBool());
    EXPECT_FALSE(item["IsimgBOk"].GetBool());
    EXPECT_EQ(item["ItemPictures"].GetInt(), 0);
  }
  // Passes when the folder is missing or empty; it fails only if the folder exists and holds
  // files.
  EXPECT_FALSE(std::filesystem::exists(cli.Home() / "宝贝图片") &&
               !std::filesystem::is_empty(cli.Home() / "宝贝图片"));
}

TEST_F(CliDownload, NoPipelineStillDownloadsEveryItem) {
  Start(Shop(3, 1));
  std::string ids;
  for (const auto& id : shop.ItemIds) ids += " " + id;
  // Uses one thread with pipelining turned off and still expects all three tasks done.
  ASSERT_EQ(Run("download --threads 1 --no-pipeline" + ids), 0) << out;
  EXPECT_TRUE(Has("共 3 个任务：下载完成 3，下载错误 0，等待执行 0")) << out;
  EXPECT_EQ(Items().Size(), 3u);
}

TEST_F(CliDownload, AFailedTaskMakesTheExitStatusOne) {
  Start(Shop(2, 0));
  // Error code 15 is injected only for the first item's REST call, so the second item's download
  // must still succeed.
  ASSERT_TRUE(sim->Control(R"({"fault":{"path":"/router/rest","item":")" + shop.ItemIds[0] +
                           R"(","error_code":15}})"));
  // One failed task out of two is enough to make the exit status 1.
  EXPECT_EQ(Run("download " + shop.ItemIds[0] + " " + shop.ItemIds[1]), 1) << out;
  EXPECT_TRUE(Has(shop.ItemIds[0] + "\t下载错误\t下載宝贝信息失败！（平台错误 15：Remote service error）\t未知"))
      << out;
  EXPECT_TRUE(Has(shop.ItemIds[1] + "\t下载完成\t下载成功！")) << out;
  // Only the item that succeeded is stored.
  EXPECT_EQ(Items().Size(), 1u);
}

TEST_F(CliDownload, WithoutAKeyTasksStayWaiting) {
  Start(Shop(1, 0), /*withKey=*/false);
  // A missing key leaves the task waiting and gives exit 1.
  EXPECT_EQ(Run("download " + shop.ItemIds[0]), 1);
  EXPECT_TRUE(Has("等待执行 1")) << out;
  EXPECT_TRUE(Has("no usable API key")) << out;
  // Said before any worker starts: the one check the desktop program makes too.
  EXPECT_TRUE(Has("没有可用的淘宝接口密钥，请先在“淘宝接口设置”中添加密钥。")) << out;
  // This message would only appear if a worker had tried to fetch a key, so its absence shows that
  // no worker started.
  EXPECT_FALSE(Has("获取淘宝接口密钥失败")) << out;
  EXPECT_EQ(Items().Size(), 0u);
}

// Builds a task file in the window's format. ids[0] is saved with GetSt 2 and is skipped. ids[1]
// is saved with GetSt 3 and an error remark, and is run again. ids[2] is in the file and also on
// the command line, but only one task is made for it.
TEST_F(CliDownload, ATaskListFromTheWindowRunsWithItsOwnValues) {
  Start(Shop(3, 1));
  const auto& ids = shop.ItemIds;
  const std::filesystem::path list = cli.Data() / "tasks.json";
  auto task = [](const std::string& id, const std::string& values) {
    return R"({"Num_iid": ")" + id + "\", " + values + "}";
  };
  test::WriteFile(
      list,
      R"({"format": "vistrel-tasks", "version": 1, "tasks": [)" +
          task(ids[0], R"("Title": "已下", "ItemTag": "旧", "GetSt": 2)") + ", " +
          task(ids[1], R"("Title": "失败过", "ItemTag": "夏", "IsLoadImgA": false, )"
                       R"("IsLoadImgB": false, "GetSt": 3, "Remark": "下載宝贝信息失败！[0]")") +
          ", " + task(ids[2], R"("ItemTag": "夏", "IsLoadImgB": false)") + "]}");
  // All three tasks are counted as done, including the skipped one.
  ASSERT_EQ(Run("download --tasks " + list.string() + " " + ids[2]), 0) << out;
  EXPECT_TRUE(Has("共 3 个任务：下载完成 3，下载错误 0，等待执行 0")) << out;
  EXPECT_FALSE(Has(ids[0] + "\t")) << "a task saved as done is not downloaded again";
  rapidjson::Document items = Items("--tag 夏");
  ASSERT_EQ(items.Size(), 2u) << "the failed task was tried again, the listed id added once";
  for (const auto& item : items.GetArray()) {
    const bool second = item["num_iid"].GetString() == ids[1];
    // ItemPictures is 0 for ids[1] because its task turns off IsLoadImgA, and 1 for ids[2], which
    // keeps the default. DescPictures is 0 for both because both turn off IsLoadImgB.
    EXPECT_EQ(item["ItemPictures"].GetInt(), second ? 0 : 1);
    EXPECT_EQ(item["DescPictures"].GetInt(), 0);
  }
  // ids[0] was never stored, so the untagged list also has two items.
  EXPECT_EQ(Items().Size(), 2u);

  const std::filesystem::path broken = cli.Data() / "Broken.json";
  test::WriteFile(broken, R"({"format": "vistrel-tasks", "tasks": [{"Title": 1}]})");
  // One task without Num_iid rejects the whole list with exit 1, even though an identifier is also
  // given on the command line.
  EXPECT_EQ(Run("download --tasks " + broken.string() + " " + ids[0]), 1);
  EXPECT_TRUE(Has("第 1 个任务没有数字ID")) << out;
  EXPECT_EQ(Items().Size(), 2u) << "nothing is downloaded from a broken list";

  test::WriteFile(broken, R"({"format": "vistrel-tasks", "tasks": [)" +
                              task(ids[0], "\"GetSt\": 0") + ", " +
                              task(" " + ids[1] + " ", "\"GetSt\": 0") + "]}");
  EXPECT_EQ(Run("download --tasks " + broken.string()), 1);
  // The message quotes the identifier as written, spaces included. The valid first task in the
  // same list is not downloaded either.
  EXPECT_TRUE(Has("第 2 个任务“ " + ids[1] + " ”")) << out;
  EXPECT_EQ(Items().Size(), 2u) << "nothing is downloaded from a list with a spaced identifier";
}

// Every description shows the shop's banner and contact button; five workers fetch them at
// once, so one worker's lookup can see another's file while a third fetch is under way. Each
// item still gets a row for each picture it shows, and the export finds them all.
TEST_F(CliDownload, SharedDescriptionPicturesAreRecordedForEveryItemAtFiveWorkers) {
  Start(Shop(80, 2));
  // Adds a delay of up to 40 ms to picture responses so that fetches by different workers overlap.
  ASSERT_TRUE(sim->Control(R"({"fault":{"path":"/img/","latency_ms":0,"latency_max_ms":40}})"));
  ASSERT_EQ(Run("download --shop " + shop.Nick + " --threads 5 --no-item-pictures"), 0) << out;
  EXPECT_TRUE(Has("共 80 个任务：下载完成 80，下载错误 0，等待执行 0")) << out;
  {
    // Each address listed by a stored description must have exactly one tDescImg row for that
    // item. A missing row and a duplicate row from racing workers both fail.
    SQLite::Database db((cli.Data() / "Data.db").string(), SQLite::OPEN_READONLY);
    SQLite::Statement items(db, "select num_iid, description from tItem");
    while (items.executeStep()) {
      const std::string id = items.getColumn(0).getString();
      std::vector<std::string> urls;
      GetDescImageList(items.getColumn(1).getString(), urls);
      ASSERT_FALSE(urls.empty());
      for (const std::string& url : urls) {
        // An address that the description shows twice is checked twice, and each check still
        // expects a count of 1.
        SQLite::Statement row(db, "select count(*) from tDescImg where num_iid=? and url=?");
        row.bind(1, id);
        row.bind(2, url);
        ASSERT_TRUE(row.executeStep());
        EXPECT_EQ(row.getColumn(0).getInt(), 1) << id << " " << url;
      }
    }
  }

  const std::filesystem::path package = cli.Data() / "package" / "shop.csv";
  // The export runs over the rows checked above. It must not report a picture as not found.
  ASSERT_EQ(Run("export --format tb5 --all --out " + package.string()), 0) << out;
  EXPECT_FALSE(Has("没有找到")) << out;
}

// Usage errors answer 2 before anything is downloaded.
struct UsageCase {
  // Name labels the case through PrintTo and the name generator. Args is the command line. Says is
  // a fragment that the output must contain.
  const char* Name;
  const char* Args;
  const char* Says;
};

// gtest calls this to print the parameter by its name.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.Name; }

class CliDownloadUsage : public CliDownload, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliDownloadUsage, IsRefused) {
  // The simulator and key are set up as usual, so the refusal comes from the arguments alone.
  Start(Shop(1, 0));
  EXPECT_EQ(Run(GetParam().Args), 2) << out;
  EXPECT_TRUE(Has(GetParam().Says)) << out;
  // The refusal happens before any download, so nothing is stored.
  EXPECT_EQ(Items().Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliDownloadUsage,
    ::testing::Values(
        UsageCase{"Nothing", "download", "download needs items, --tasks FILE or --shop"},
        UsageCase{"SixThreads", "download 1 --threads 6", "--threads"},
        UsageCase{"NotAnAddress", "download ftp://x/y", "not an item identifier"},
        UsageCase{"PagesBackwards", "download --shop x --from 3 --to 2", "请设置正确的页码范围！"},
        UsageCase{"RefreshOfNothingChosen", "refresh", "--shop"},
        UsageCase{"RefreshOfTwoChoices", "refresh --tag a --ids 1", "--ids"},
        UsageCase{"ChangesSinceNoDate", "changes --since yesterday", "yyyy-MM-dd"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A task list nested a million levels deep overflowed the stack of the recursive
// reader (a segmentation fault); it is refused at the depth limit, naming the file, and nothing
// is downloaded.
TEST_F(CliDownload, ATaskListNestedAMillionDeepIsRefusedNamingTheFile) {
  Start(Shop(1, 0));
  const std::filesystem::path deep = cli.Data() / "deep.json";
  // A million `[` followed by a million `]` makes a list about 2 MB long. It must be refused at
  // the 64-level limit with exit 1.
  test::WriteFile(deep, R"({"format": "vistrel-tasks", "tasks": )" + std::string(1'000'000, '[') +
                            std::string(1'000'000, ']') + "}");
  EXPECT_EQ(Run("download --tasks " + deep.string()), 1) << out;
  EXPECT_TRUE(Has(deep.string())) << out;
  EXPECT_TRUE(Has("嵌套超过 64 层")) << out;
  EXPECT_EQ(Items().Size(), 0u);
}

TEST_F(CliDownload, CtrlCStopsTheWorkersAndLeavesUnfinishedTasksWaiting) {
  Start(Shop(8, 2));
  // Each picture response is delayed 150 ms, so the run is still going when the interrupt arrives.
  ASSERT_TRUE(sim->Control(R"({"fault":{"path":"/img/","latency_ms":150}})"));
  // Job control, so the background job keeps Ctrl-C as a terminal's would deliver it.
  const std::string log = (cli.Data() / "run.txt").string();
  // The script polls the log up to 200 times at 0.05 s, about 10 s, for the first success line. It
  // then sends SIGINT, waits for the process and prints its exit status.
  test::WriteFile(cli.Data() / "interrupt.sh",
                  "set -m\n" + cli.Command() + " download --shop " + shop.Nick + " --threads 2 > " +
                      log + " 2>&1 &\npid=$!\nfor i in $(seq 200); do grep -q '下载成功' " + log +
                      " && break; sleep 0.05; done\nkill -INT $pid\nwait $pid\necho \"exit=$?\"\n");
  std::string result;
  test::RunCommand("bash " + (cli.Data() / "interrupt.sh").string(), &result);
  const std::string text = test::ReadFile(log);
  EXPECT_NE(result.find("exit=1"), std::string::npos) << result << text;
  EXPECT_NE(text.find("stopped; unfinished tasks were left waiting"), std::string::npos) << text;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(text, m, std::regex("下载完成 (\\d+)，下载错误 0，等待执行 (\\d+)")))
      << text;
  // For example, 3 done and 5 waiting passes. The checks need at least one of each, no errors, and
  // a total of 8.
  const int loaded = std::stoi(m[1]), waiting = std::stoi(m[2]);
  EXPECT_GE(loaded, 1);
  EXPECT_GE(waiting, 1);
  EXPECT_EQ(loaded + waiting, 8);
  // Tasks stopped part-way are not stored, so the stored count equals the done count.
  EXPECT_EQ(Items().Size(), static_cast<size_t>(loaded)) << "interrupted items are not stored";
}

}  // namespace
