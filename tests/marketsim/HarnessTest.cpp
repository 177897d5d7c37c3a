// The test harness itself, and what a user sees first.
#include <gtest/gtest.h>

#include "support/MarketSim.h"
#include "support/TempDir.h"

namespace vistrel::test {
namespace {

// Starts a simulator with 2 shops of 4 items, checks its addresses, catalogue and stats, and stops
// it.
TEST(MarketSimHarness, StartsReportsItsCatalogueAndStopsCleanly) {
  TMarketSimOptions o;
  o.Shops = 2;
  o.ItemsPerShop = 4;
  TMarketSim sim(o);
  EXPECT_GT(sim.Port(), 0);
  EXPECT_EQ(sim.RestUrl(), sim.BaseUrl() + "/router/rest");
  auto shops = sim.Catalogue();
  ASSERT_EQ(shops.size(), 2u);
  for (const auto& shop : shops) {
    EXPECT_FALSE(shop.Nick.empty());
    EXPECT_FALSE(shop.Sid.empty());
    EXPECT_EQ(shop.ItemIds.size(), 4u);
  }
  EXPECT_NE(sim.Get("/_stats").find("\"requests\""), std::string::npos);
  // The first Stop returns exit status 0 and a second returns -1, so calling Stop twice is allowed
  // and can be told apart.
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(sim.Stop(), -1);
}

// A bad --fault rule makes the constructor throw std::runtime_error.
TEST(MarketSimHarness, RefusesToStartOnBadFlags) {
  TMarketSimOptions o;
  o.ExtraArgs = {"--fault", "{\"bogus\":1}"};
  EXPECT_THROW(TMarketSim sim(o), std::runtime_error);
}

// The --help output must name the default key, the default secret and every listed flag.
TEST(MarketSimHarness, HelpNamesTheDefaultKeyAndEveryOption) {
  std::string help;
  // RunCommand's second argument receives the command's output.
  ASSERT_EQ(RunCommand(std::string(VISTREL_BIN_DIR) + "/vistrel-marketsim --help", &help), 0);
  EXPECT_NE(help.find(TMarketSim::DefaultAppKey()), std::string::npos);
  EXPECT_NE(help.find(TMarketSim::DefaultAppSecret()), std::string::npos);
  for (const char* option : {"--port",       "--catalogue",      "--dump-catalogue",
                             "--seed",       "--shops",          "--items",
                             "--pictures",   "--prop-pictures",  "--desc-pictures",
                             "--desc-kb",    "--large-every",    "--page-size",
                             "--key",        "--call-limit",     "--no-timestamp-check",
                             "--latency-ms", "--latency-max-ms", "--encoding",
                             "--fault",      "--max-stall-ms",   "--threads",
                             "--verbose"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_NE(help.find("--connect-latency-ms"), std::string::npos);
}

}  // namespace
}  // namespace vistrel::test
