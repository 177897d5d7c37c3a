#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "ChildProcess.h"
#include "StoreCheck.h"
#include "support/CliRunner.h"
#include "support/MarketSim.h"

using namespace vistrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kItems = 24;
constexpr int kPictures = 2;                                   // main pictures per item
constexpr int kPictureRows = kPictures + (kPictures + 1) / 2;  // with the property pictures

test::TMarketSimOptions Shop() {
  test::TMarketSimOptions o;
  o.ItemsPerShop = kItems;
  o.PicturesPerItem = kPictures;
  o.DescKb = 2;
  o.LatencyMs = 15;  // a run lasts long enough to be cut at several moments
  o.ExtraArgs = {"--large-every", "0"};
  return o;
}

// vistrel-cli killed with SIGKILL (no handler runs, nothing is flushed) at several moments of a
// run, against the stand-in.
class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cli.UseMarketSim(sim)) << cli.Out;
    ids = sim.Catalogue().at(0).ItemIds;
    ASSERT_EQ(ids.size(), static_cast<size_t>(kItems));
  }
  std::vector<std::string> Download() const {
    std::vector<std::string> args = {"download", "--threads", "3"};
    args.insert(args.end(), ids.begin(), ids.end());
    return test::CliArgv(cli.Home(), cli.Data(), args);
  }
  test::TMarketSim sim{Shop()};
  test::TCliRunner cli;
  std::vector<std::string> ids;
};

}  // namespace

// Each kill lands at a point of the run the test has seen (a picture on disk, the Nth task
// ended in the program's output), not after a fixed time that a busy machine makes too short.
// The last item's call stalls past the client's time-out, so no run can end within seconds of
// any of these points: every kill lands inside the run.
TEST_F(CrashTest, KilledDownloadsLeaveASoundStoreAndARerunCompletes) {
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/router/rest","item":")" + ids.back() +
                          R"(","stall_ms":7000}})"));
  // Files come and go while the program runs: a look that meets one going is simply repeated.
  const auto pictureWritten = [&] {
    std::error_code ec;
    for (const fs::path& folder : {cli.Home(), cli.Data()})
      for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".tbi" && it->file_size(ec) > 0 && !ec) return true;
    return false;
  };
  const auto tasksEnded = [&](const test::TChildProcess& run, size_t n) {
    const std::string out = run.Output();
    size_t ended = 0;
    for (const char* status : {"\t下载完成\t", "\t下载错误\t"})
      for (size_t at = out.find(status); at != std::string::npos; at = out.find(status, at + 1))
        ++ended;
    return ended >= n;
  };
  struct TKillPoint {
    std::string Name;
    size_t TasksEnded;  // 0: the first picture on disk
  };
  // The first point comes first: no picture is on disk before it.
  const TKillPoint points[] = {{"the first picture written", 0},
                               {"1 task ended", 1},
                               {"4 tasks ended", 4},
                               {"8 tasks ended", 8},
                               {"12 tasks ended", 12},
                               {"16 tasks ended", 16}};
  int kills = 0;
  for (const TKillPoint& point : points) {
    test::TChildProcess run(Download(), cli.Home() / "download.out");
    ASSERT_TRUE(run.Started());
    const bool seen = run.WaitFor([&] {
      return point.TasksEnded == 0 ? pictureWritten() : tasksEnded(run, point.TasksEnded);
    });
    ASSERT_TRUE(seen) << point.Name << " was never seen: " << run.Output();
    run.Kill(SIGKILL);
    EXPECT_EQ(run.Wait(), 128 + SIGKILL) << "the kill after " << point.Name << " missed the run";
    ++kills;

    const test::TStoreState state = test::ReadStoreState(cli.Data() / "Data.db", kPictureRows);
    EXPECT_EQ(state.Integrity, "ok") << "after the kill after " << point.Name;
    EXPECT_TRUE(state.PartialItems.empty())
        << state.PartialItems.size() << " items with some of their picture rows, kill after "
        << point.Name;
    EXPECT_LE(state.Items, kItems);
  }

  ASSERT_TRUE(sim.Control(R"({"clear_faults":true})"));
  test::TChildProcess rerun(Download(), cli.Home() / "download.out");
  EXPECT_EQ(rerun.Wait(), 0) << rerun.Output();
  const test::TStoreState state = test::ReadStoreState(cli.Data() / "Data.db", kPictureRows);
  EXPECT_EQ(state.Integrity, "ok");
  EXPECT_EQ(state.Items, kItems);
  EXPECT_EQ(state.CompleteItems, kItems);
  EXPECT_TRUE(state.PartialItems.empty());
  RecordProperty("kills", kills);
}

TEST_F(CrashTest, AKilledExportLeavesNoFileOrACompleteOne) {
  test::TChildProcess download(Download(), cli.Home() / "download.out");
  ASSERT_EQ(download.Wait(), 0) << download.Output();

  int absent = 0, complete = 0;
  const auto delays = {0ms, 20ms, 60ms, 120ms, 200ms, 400ms, 800ms};
  int n = 0;
  for (const auto delay : delays) {
    const fs::path file = cli.Home() / ("package" + std::to_string(n++) + ".csv");
    test::TChildProcess run(
        test::CliArgv(cli.Home(), cli.Data(),
                      {"export", "--format", "tb5", "--out", file.string(), "--all"}),
        cli.Home() / "export.out");
    std::this_thread::sleep_for(delay);
    run.Kill(SIGKILL);
    run.Wait();
    if (!fs::exists(file)) {
      ++absent;
      continue;
    }
    ++complete;
    // The version line, the keys and the column names, then one line per item.
    EXPECT_EQ(test::CountExportLines(file), 3 + kItems) << "kill at " << delay.count() << " ms";
  }
  EXPECT_GE(absent, 1) << "a kill before the end leaves no file";
  RecordProperty("export_kills", absent + complete);
  RecordProperty("export_kills_leaving_no_file", absent);

  // A new run after the kills writes its package whole.
  const fs::path file = cli.Home() / "again.csv";
  ASSERT_EQ(cli.Run("export --format tb5 --out " + file.string() + " --all"), 0) << cli.Out;
  EXPECT_EQ(test::CountExportLines(file), 3 + kItems);
}
