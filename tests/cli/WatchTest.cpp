// `watch` over a file of shops, against a stand-in whose catalogue the test changes between
// runs, and beside other programs on the same store.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "download/CliDownloadFixture.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

// A command run by the shell beside the test, its output in a file.
class TBackground {
 public:
  // Forks, and the child runs `/bin/sh -c "exec command > out 2>&1 < /dev/null"`. Because of
  // `exec`, the command replaces the shell, so FPid is the command's own process id; the lock test
  // compares that id with the one the program prints. Reading /dev/null keeps the child off the
  // test's input. If execl fails, the child leaves by _exit(127), so it never runs the parent's
  // exit handlers in the forked copy.
  TBackground(const std::string& command, fs::path out) : FOut(std::move(out)) {
    // The single quotes keep an output path with spaces or non-ASCII names as one shell word, so
    // the path must not contain a single quote itself.
    const std::string line = "exec " + command + " > '" + FOut.string() + "' 2>&1 < /dev/null";
    FPid = fork();
    if (FPid == 0) {
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // Only a child that is still unreaped is killed; waitpid then reaps it so no zombie outlives the
  // test.
  ~TBackground() {
    if (FPid <= 0 || FDone) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  pid_t Pid() const { return FPid; }
  std::string Out() const { return test::ReadFile(FOut); }
  // Until its output holds `text` (false when it ended or a minute passed without it).
  bool WaitFor(const std::string& text) {
    // Polls every 20 ms, 3000 times, which is 60 s in all.
    for (int i = 0; i < 3000; ++i) {
      if (Out().find(text) != std::string::npos) return true;
      // Reads the output once more after the child has ended, because the text may have been
      // written between the first read and the exit.
      if (!Running()) return Out().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Once WNOHANG reaps the child, Finish records the status and later calls return false without
  // calling waitpid again.
  bool Running() {
    if (FDone) return false;
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) != FPid) return true;
    Finish(status);
    return false;
  }
  // Blocks until the child ends, unless Running already reaped it; repeated calls return the same
  // stored status.
  int Wait() {
    if (!FDone) {
      int status = 0;
      waitpid(FPid, &status, 0);
      Finish(status);
    }
    return FStatus;
  }

 private:
  void Finish(int status) {
    FDone = true;
    // A child killed by a signal gets -1, so any expectation of exit code 0 fails for it.
    FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path FOut;
  pid_t FPid = -1;
  bool FDone = false;
  int FStatus = -1;
};

// Builds on test::CliDownload, which supplies sim, cli, shop, Start, Shop, Run, out, Has and
// Items.
class CliWatch : public test::CliDownload {
 protected:
  // Starts the market simulator with `shops` shops of `items` items each, each request delayed by
  // latencyMs.
  void StartShops(int shops, int items, int latencyMs = 0) {
    auto options = Shop(items, 0);
    options.Shops = shops;
    options.LatencyMs = latencyMs;
    Start(options);
    // A copy taken once at start: later Control calls do not update it, so ids of added items are
    // listed by hand (see aIds below).
    shops_ = sim->Catalogue();
  }
  // watch.conf in the home folder is the file `watch` reads when no --file is given.
  void WriteWatch(const std::string& text) { test::WriteFile(cli.Home() / "watch.conf", text); }
  // "num_iid field" of every recorded change.
  std::multiset<std::string> Changes() {
    // EXPECT rather than ASSERT, so the helper still returns whatever rows it parsed.
    EXPECT_EQ(cli.RunApart("changes --json"), 0) << cli.Err;
    rapidjson::Document doc;
    doc.Parse(cli.Out.c_str());
    std::multiset<std::string> rows;
    if (!doc.IsArray()) return rows;
    for (const auto& r : doc.GetArray())
      rows.insert(std::string(r["num_iid"].GetString()) + " " + r["field"].GetString());
    return rows;
  }
  // The identifiers the last run downloaded.
  std::set<std::string> Downloaded(const std::vector<std::string>& ids) const {
    std::set<std::string> got;
    for (const auto& id : ids)
      if (Has(id + "\t下载完成\t")) got.insert(id);
    return got;
  }

  std::vector<test::TMarketSim::Shop> shops_;
};

TEST_F(CliWatch, NewItemsAndChangesAreFoundExactlyAndOnlyOnce) {
  StartShops(2, 3);
  const auto& a = shops_.at(0);
  const auto& b = shops_.at(1);
  // Puts b's three items in the store first, tagged 乙店; a refresh entry needs stored items of its
  // shop or the entry fails.
  ASSERT_EQ(Run("download --shop '" + b.Nick + "' --tag 乙店"), 0) << out;
  WriteWatch("# 每 6 小时\nshop=" + a.Nick + "; mode=new; tag=新品\n\nshop=" + b.Nick +
             "; mode=refresh\n");

  ASSERT_EQ(Run("watch"), 0) << out;
  EXPECT_TRUE(Has("[1/2] 店铺 " + a.Nick + "（第 2 行）开始：查找新宝贝，标签 新品\n")) << out;
  EXPECT_TRUE(Has("[1/2] 店铺 " + a.Nick +
                  " 完成：找到 3 个宝贝，已在库中 0 个，新宝贝 3 个，下载完成 3 个；下载错误 0 个"))
      << out;
  EXPECT_TRUE(Has("[2/2] 店铺 " + b.Nick + "（第 4 行）开始：刷新库中的宝贝\n")) << out;
  EXPECT_TRUE(Has("[2/2] 店铺 " + b.Nick +
                  " 完成：刷新 3 个，下载完成 3 个，记录变化 0 处，已下架 0 个；下载错误 0 个"))
      << out;
  EXPECT_TRUE(Has("共 2 个条目：成功 2 个，失败 0 个")) << out;
  // ESC [K erases to the end of the line, which a live progress line would use; here the output
  // goes to a file.
  EXPECT_FALSE(Has("\033[K")) << "no live line when the output is not a terminal";
  EXPECT_EQ(Items("--tag 新品").Size(), 3u);
  EXPECT_TRUE(Changes().empty());

  // Adds two items to shop a as copies of its first two items, under new num_iid values.
  ASSERT_TRUE(sim->Control(R"({"add_items":{"shop":")" + a.Nick + R"(","items":[
      {"copy_of":")" + a.ItemIds[0] +
                           R"(","num_iid":880000001,"title":"新品一"},
      {"copy_of":")" + a.ItemIds[1] +
                           R"(","num_iid":880000002,"title":"新品二"}]}})"));
  ASSERT_TRUE(sim->Control(R"({"change_items":[{"num_iid":")" + b.ItemIds[0] +
                           R"(","price":"9.90","num":5},{"num_iid":")" + b.ItemIds[1] +
                           R"(","title":"换了标题"}]})"));
  ASSERT_TRUE(sim->Control(R"({"remove_items":[")" + b.ItemIds[2] + R"("]})"));
  ASSERT_EQ(Run("watch"), 0) << out;
  EXPECT_TRUE(Has(" 完成：找到 5 个宝贝，已在库中 3 个，新宝贝 2 个，下载完成 2 个；")) << out;
  // The three items downloaded in the first run plus the two added ones; only the two new ids may
  // show a download this time.
  std::vector<std::string> aIds = a.ItemIds;
  aIds.insert(aIds.end(), {"880000001", "880000002"});
  EXPECT_EQ(Downloaded(aIds), (std::set<std::string>{"880000001", "880000002"})) << out;
  // The removed item is counted as refreshed and as delisted, but not downloaded: 3 refreshed, 2
  // downloaded, 1 delisted.
  EXPECT_TRUE(Has(" 完成：刷新 3 个，下载完成 2 个，记录变化 3 处，已下架 1 个；下载错误 0 个"))
      << out;
  // Price and quantity of one item give two rows. With the title change that makes the three
  // recorded changes, plus one row for the delisting.
  const std::multiset<std::string> changed{b.ItemIds[0] + " 宝贝价格", b.ItemIds[0] + " 宝贝数量",
                                           b.ItemIds[1] + " 宝贝名称", b.ItemIds[2] + " 下架"};
  EXPECT_EQ(Changes(), changed);
  EXPECT_EQ(Items("--tag 新品").Size(), 5u);
  EXPECT_EQ(Items("--tag 乙店").Size(), 3u) << "a refresh keeps the items' tags";

  // A third run with nothing changed: the delisted item is counted again, but the change rows must
  // equal the earlier ones exactly.
  ASSERT_EQ(Run("watch"), 0) << out;
  EXPECT_TRUE(Has("找到 5 个宝贝，已在库中 5 个，新宝贝 0 个，下载完成 0 个")) << out;
  EXPECT_TRUE(Has("刷新 3 个，下载完成 2 个，记录变化 0 处，已下架 1 个")) << out;
  EXPECT_EQ(Changes(), changed) << "nothing changed, nothing recorded";
}

// Refresh and new items of one shop in one entry; the tag picks the stored items refreshed.
TEST_F(CliWatch, ATaggedEntryRefreshesItsOwnItemsAndAddsTheNewOnes) {
  StartShops(1, 3);
  // Item 0 is stored with the watched tag, item 1 with another tag, and item 2 is not stored. The
  // refresh must cover item 0 only, so item 1's title change goes unrecorded. Item 2 is the one
  // new item, and it takes the tag, giving 2 items under 跟踪.
  ASSERT_EQ(Run("download " + shop.ItemIds[0] + " --tag 跟踪"), 0) << out;
  ASSERT_EQ(Run("download " + shop.ItemIds[1] + " --tag 其他"), 0) << out;
  ASSERT_TRUE(sim->Control(R"({"change_items":[{"num_iid":")" + shop.ItemIds[0] +
                           R"(","title":"甲"},{"num_iid":")" + shop.ItemIds[1] +
                           R"(","title":"乙"}]})"));
  // Tabs separate the keys here, where other tests use "; ".
  WriteWatch("shop=" + shop.Nick + "\tmode=new+refresh\ttag=跟踪\n");
  ASSERT_EQ(Run("watch --threads 1"), 0) << out;
  EXPECT_TRUE(Has("开始：查找新宝贝，刷新库中的宝贝，标签 跟踪")) << out;
  EXPECT_TRUE(
      Has("找到 3 个宝贝，已在库中 2 个，新宝贝 1 个，下载完成 1 个；刷新 1 个，下载完成 1 "
          "个，记录变化 1 处"))
      << out;
  EXPECT_EQ(Downloaded(shop.ItemIds), (std::set<std::string>{shop.ItemIds[0], shop.ItemIds[2]}))
      << out;
  EXPECT_EQ(Changes(), std::multiset<std::string>{shop.ItemIds[0] + " 宝贝名称"});
  EXPECT_EQ(Items("--tag 跟踪").Size(), 2u);
}

TEST_F(CliWatch, AFailedEntryIsReportedAndTheNextOneStillRuns) {
  StartShops(1, 2);
  // A shop that cannot be read, then a refresh of a shop with nothing stored, then a good entry.
  // The third entry still runs, and the exit code is 1 because two entries failed.
  WriteWatch("shop=没有这个店; mode=new\nshop=" + shop.Nick + "; mode=refresh\nshop=" + shop.Nick +
             "; mode=new\n");
  EXPECT_EQ(Run("watch"), 1) << out;
  EXPECT_TRUE(Has("读取店铺信息失败！")) << out;
  EXPECT_TRUE(Has("[1/3] 店铺 没有这个店 失败：")) << out;
  EXPECT_TRUE(Has("库中没有店铺 " + shop.Nick + " 的宝贝，没有可刷新的")) << out;
  EXPECT_TRUE(Has("[2/3] 店铺 " + shop.Nick + " 失败：")) << out;
  EXPECT_TRUE(Has("[3/3] 店铺 " + shop.Nick + " 完成：找到 2 个宝贝，已在库中 0 个，新宝贝 2 个"))
      << out;
  EXPECT_TRUE(Has("共 3 个条目：成功 1 个，失败 2 个")) << out;
}

TEST_F(CliWatch, AMissingFileSaysWhereItWasLookedForAndHowToWriteOne) {
  EXPECT_EQ(Run("watch"), 1) << out;
  EXPECT_TRUE(Has("找不到监视文件 " + (cli.Home() / "watch.conf").string())) << out;
  EXPECT_TRUE(Has("shop=店铺帐号; mode=new+refresh")) << out;
  const fs::path other = cli.Home() / "其他.conf";
  EXPECT_EQ(Run("watch --file '" + other.string() + "'"), 1) << out;
  EXPECT_TRUE(Has("找不到监视文件 " + other.string())) << out;
  // The store file is never created when the watch file is missing.
  EXPECT_FALSE(fs::exists(cli.Data() / "Data.db"));

  // A file with only a comment and a blank line runs nothing, yet exits 0.
  test::WriteFile(other, "# 暂停\n\n");
  EXPECT_EQ(Run("watch --file '" + other.string() + "'"), 0) << out;
  EXPECT_TRUE(Has("中没有条目")) << out;
}

// line is written as the file's second line; why is the part of the message expected for it.
struct TBadLine {
  const char* line;
  const char* why;
};

class CliWatchBadLine : public ::testing::TestWithParam<TBadLine> {};

// A file with a bad line runs none of its lines, not even the good one before it.
TEST_P(CliWatchBadLine, IsNamedWithItsNumberAndNothingRuns) {
  // A bare runner with no market simulator, since nothing may reach the network or the store.
  test::TCliRunner cli;
  const fs::path file = cli.Home() / "watch.conf";
  test::WriteFile(file, std::string("shop=好店; mode=new\n") + GetParam().line + "\n");
  // Exit code 2 for a bad file, apart from 1 for entries that failed.
  EXPECT_EQ(cli.Run("watch"), 2) << cli.Out;
  EXPECT_TRUE(cli.Has(file.string() + " 第 2 行：" + GetParam().why)) << cli.Out;
  EXPECT_TRUE(cli.Has("有 1 行有错，本次什么也没有运行。")) << cli.Out;
  EXPECT_FALSE(fs::exists(cli.Data() / "Data.db"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliWatchBadLine,
    ::testing::Values(TBadLine{"shop=甲店", "缺少 mode"}, TBadLine{"mode=new", "缺少 shop"},
                      TBadLine{"shop=甲; mode=sometimes", "mode 的值 “sometimes” 不对"},
                      TBadLine{"shop=甲; mode=new; colour=红", "不认识的键 “colour”"},
                      TBadLine{"shop=甲; shop=乙; mode=new", "shop 出现了两次"},
                      TBadLine{"shop= ; mode=new", "shop 的值是空的"},
                      TBadLine{"shop 甲店 new", "“shop 甲店 new” 不是 键=值 的形式"},
                      TBadLine{"shop=甲; mode=refresh; keyword=裙", "keyword 只用于查找新宝贝"},
                      TBadLine{"shop=\xff\xfe; mode=new", "不是 UTF-8 文本"}),
    [](const ::testing::TestParamInfo<TBadLine>& info) { return "Line" + std::to_string(info.index); });

// A slow stand-in keeps the first run going while the others come.
TEST_F(CliWatch, ASecondRunIsTurnedAwayOrWaitsForTheFirst) {
  // A delay of 150 ms per request over 4 items keeps the first run busy while the second and third
  // start.
  StartShops(1, 4, 150);
  WriteWatch("shop=" + shop.Nick + "; mode=new\n");
  TBackground first(cli.Command() + " watch --threads 1", cli.Home() / "first.txt");
  // Waiting for the first entry's start line ensures the first run already holds the run lock.
  ASSERT_TRUE(first.WaitFor("开始：")) << first.Out();

  // Without --wait the second run exits 1 and names the first run's process id, which equals Pid()
  // because of the exec in TBackground.
  EXPECT_EQ(Run("watch"), 1) << out;
  EXPECT_TRUE(Has("另一个 vistrel-cli watch 正在运行（进程 " + std::to_string(first.Pid()) +
                  "），本次不运行。"))
      << out;
  EXPECT_FALSE(Has("开始：")) << out;

  // With --wait, the run waits for the first to end and then finds all 4 items already stored.
  ASSERT_EQ(Run("watch --wait"), 0) << out;
  EXPECT_TRUE(Has("正在运行（进程 " + std::to_string(first.Pid()) + "），等它结束...")) << out;
  // Running() reaps the first run here, so Wait below returns the stored status.
  EXPECT_FALSE(first.Running()) << "the waiting run started after the first had ended";
  EXPECT_TRUE(Has("找到 4 个宝贝，已在库中 4 个，新宝贝 0 个")) << out;
  EXPECT_EQ(first.Wait(), 0) << first.Out();
  EXPECT_TRUE(first.Out().find("新宝贝 4 个，下载完成 4 个") != std::string::npos) << first.Out();
}

// While a watch runs, another vistrel-cli downloads into the same store and the seller retags
// items (a connection of its own, as the desktop program): every write of each lands.
TEST_F(CliWatch, OtherWritersOfTheStoreLoseNothingToARun) {
  StartShops(3, 4, 60);
  const auto &a = shops_.at(0), &b = shops_.at(1), &c = shops_.at(2);
  ASSERT_EQ(Run("download --shop '" + b.Nick + "' --tag 乙店"), 0) << out;
  ASSERT_TRUE(sim->Control(R"({"change_items":[{"num_iid":")" + b.ItemIds[0] +
                           R"(","price":"8.80"},{"num_iid":")" + b.ItemIds[3] +
                           R"(","title":"新标题"}]})"));
  ASSERT_TRUE(sim->Control(R"({"remove_items":[")" + b.ItemIds[2] + R"("]})"));
  WriteWatch("shop=" + a.Nick + "; mode=new; tag=甲店\nshop=" + b.Nick + "; mode=refresh\n");

  // Three processes write the same store at once: the watch with 3 threads, a download of shop c
  // with 2 threads, and the test's own connection below.
  TBackground watch(cli.Command() + " watch --threads 3", cli.Home() / "watch.txt");
  TBackground download(cli.Command() + " download --shop '" + c.Nick + "' --tag 丙店 --threads 2",
                       cli.Home() / "download.txt");
  // Data.db exists because of the earlier download of b. The busy timeout makes each UPDATE wait
  // up to 10 s for a lock instead of failing at once.
  SQLite::Database db((cli.Data() / "Data.db").string(), SQLite::OPEN_READWRITE);
  db.setBusyTimeout(10000);
  int retagged = 0;
  // Every pass gives b's items a new numbered tag. At the end all 4 items must carry the last
  // number, so a refresh that wrote back a tag it had read earlier would show.
  while (watch.Running() || download.Running()) {
    db.exec("UPDATE tItem SET ItemTag='卖家改" + std::to_string(++retagged) +
            "' WHERE user_name='" + b.Nick + "'");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(watch.Wait(), 0) << watch.Out();
  ASSERT_EQ(download.Wait(), 0) << download.Out();
  // b had 4 items with one removed: 3 downloaded, price and title make 2 changes, and 1 item is
  // delisted.
  EXPECT_NE(watch.Out().find("下载完成 3 个，记录变化 2 处，已下架 1 个；下载错误 0 个"),
            std::string::npos)
      << watch.Out();
  EXPECT_NE(download.Out().find("共 4 个任务：下载完成 4，下载错误 0"), std::string::npos)
      << download.Out();
  EXPECT_EQ(Items("--tag 甲店").Size(), 4u);
  EXPECT_EQ(Items("--tag 丙店").Size(), 4u);
  EXPECT_EQ(Changes(),
            (std::multiset<std::string>{b.ItemIds[0] + " 宝贝价格", b.ItemIds[3] + " 宝贝名称",
                                        b.ItemIds[2] + " 下架"}));
  EXPECT_EQ(db.execAndGet("SELECT count(*) FROM tItem WHERE user_name='" + b.Nick +
                          "' AND ItemTag='卖家改" + std::to_string(retagged) + "'")
                .getInt(),
            4)
      << "the seller's last edit stays on every item";
}

}  // namespace
