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

TEST_F(CrashTest, KilledDownloadsLeaveASoundStoreAndARerunCompletes) {
  int kills = 0, killedMidRun = 0;
  for (const auto delay : {50ms, 250ms, 500ms, 800ms, 1200ms, 1700ms}) {
    test::TChildProcess run(Download(), cli.Home() / "download.out");
    ASSERT_TRUE(run.Started());
    std::this_thread::sleep_for(delay);
    run.Kill(SIGKILL);
    const int status = run.Wait();
    ++kills;
    if (status == 128 + SIGKILL) ++killedMidRun;

    const test::TStoreState state = test::ReadStoreState(cli.Data() / "Data.db", kPictureRows);
    EXPECT_EQ(state.Integrity, "ok") << "after the kill at " << delay.count() << " ms";
    EXPECT_TRUE(state.PartialItems.empty())
        << state.PartialItems.size() << " items with some of their picture rows, kill at "
        << delay.count() << " ms";
    EXPECT_LE(state.Items, kItems);
  }
  EXPECT_GE(killedMidRun, kills / 2) << "most kills must land while the download runs";

  test::TChildProcess rerun(Download(), cli.Home() / "download.out");
  EXPECT_EQ(rerun.Wait(), 0) << rerun.Output();
  const test::TStoreState state = test::ReadStoreState(cli.Data() / "Data.db", kPictureRows);
  EXPECT_EQ(state.Integrity, "ok");
  EXPECT_EQ(state.Items, kItems);
  EXPECT_EQ(state.CompleteItems, kItems);
  EXPECT_TRUE(state.PartialItems.empty());
  RecordProperty("kills", kills);
  RecordProperty("killed_mid_run", killedMidRun);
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
