/*
 * Base fixture for tests that run the command-line program against a market simulator. Start
 * launches the simulator, points the runner at it and takes its first shop into `shop`, so it must
 * come before Run, Has or Items. Run and Items both overwrite `out`, which Has searches.
 */
#pragma once
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>

#include "support/CliRunner.h"
#include "support/MarketSim.h"

namespace vistrel::test {

// vistrel-cli over a fresh home and data folder, pointed at a running stand-in with its key.
class CliDownload : public ::testing::Test {
 protected:
  void Start(TMarketSimOptions options, bool withKey = true) {
    sim = std::make_unique<TMarketSim>(std::move(options));
    ASSERT_TRUE(cli.UseMarketSim(*sim, withKey)) << cli.Out;
    // `at(0)` throws if the simulator's catalogue has no shop.
    shop = sim->Catalogue().at(0);
  }
  int Run(const std::string& args) {
    const int status = cli.Run(args);
    out = cli.Out;
    return status;
  }
  bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
  rapidjson::Document Items(const std::string& args = {}) {
    EXPECT_EQ(cli.RunApart("items list --json " + args), 0);
    out = cli.Out;
    rapidjson::Document doc;
    doc.Parse(out.c_str());
    EXPECT_TRUE(doc.IsArray()) << out;
    return doc;
  }
  // The item and picture counts come from the arguments; the description size is fixed at 1 KB and
  // the extra argument pair is passed to the simulator as given.
  static TMarketSimOptions Shop(int items, int pictures) {
    TMarketSimOptions o;
    o.ItemsPerShop = items;
    o.PicturesPerItem = pictures;
    o.DescKb = 1;
    o.ExtraArgs = {"--large-every", "0"};
    return o;
  }

  TCliRunner cli;
  std::unique_ptr<TMarketSim> sim;
  TMarketSim::Shop shop;
  std::string out;
};

}  // namespace vistrel::test
