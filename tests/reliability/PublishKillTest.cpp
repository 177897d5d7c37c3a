#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <csignal>
#include <map>

#include "ChildProcess.h"
#include "api/AuthorizeCallback.h"
#include "support/CliRunner.h"
#include "support/MarketSim.h"

using namespace vistrel;
using namespace std::chrono_literals;

namespace {

constexpr int kItems = 8;
constexpr size_t kMainPictures = 2;
constexpr size_t kPropPictures = (kMainPictures + 1) / 2;

test::TMarketSimOptions Shop() {
  test::TMarketSimOptions o;
  o.ItemsPerShop = kItems;
  o.PicturesPerItem = static_cast<int>(kMainPictures);
  o.DescKb = 1;
  o.ExtraArgs = {"--large-every", "0"};
  return o;
}

// vistrel-cli publishing the stand-in's shop's downloaded items into that same shop, killed
// with SIGKILL at points of the run the test has seen in the shop or in the store.
class PublishKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cli.UseMarketSim(sim)) << cli.Out;
    shop = sim.Catalogue().at(0);
    std::string ids;
    for (const std::string& id : shop.ItemIds) ids += " " + id;
    ASSERT_EQ(cli.Run("download --tag 春" + ids), 0) << cli.Out;
    const TAuthorizeResult grant =
        ParseAuthorizeCallback(sim.Grant(shop.Nick), "http://127.0.0.1/vistrel/authorized",
                               sim.DefaultAppKey(), sim.DefaultAppSecret());
    ASSERT_TRUE(grant.ok) << grant.error;
    ASSERT_EQ(cli.Run("shops add --appkey " + sim.DefaultAppKey(), grant.session + "\n"), 0)
        << cli.Out;
  }
  std::vector<std::string> Publish(const std::string& threads = "2") const {
    const std::vector<std::string> args = {"publish", "--shop",    shop.Nick, "--tag",
                                           "春",      "--threads", threads};
    return test::CliArgv(cli.Home(), cli.Data(), args);
  }

  // The shop's items by their outer id, title, price and properties (one stored item each), with
  // how many main and property pictures each holds.
  struct TCopy {
    int Count = 0;
    size_t Mains = 0, Props = 0;
  };
  std::map<std::string, TCopy> Copies() {
    std::map<std::string, TCopy> copies;
    rapidjson::Document doc;
    const std::string text =
        sim.Get("/_published?shop=" + httplib::detail::encode_query_param(shop.Nick));
    doc.Parse(text.c_str(), text.size());
    if (!doc.IsObject() || !doc.HasMember("items")) return copies;
    for (const auto& item : doc["items"].GetArray()) {
      std::string key;
      for (const char* name : {"outer_id", "title", "price", "props"}) {
        const auto& fields = item["fields"];
        key += std::string(fields.HasMember(name) ? fields[name].GetString() : "") + "|";
      }
      TCopy& c = copies[key];
      ++c.Count;
      c.Mains = item["item_imgs"].Size();
      c.Props = item["prop_imgs"].Size();
    }
    return copies;
  }
  size_t ItemsInShop() {
    size_t n = 0;
    for (const auto& [id, c] : Copies()) n += c.Count;
    return n;
  }
  // Publications whose add was sent and not answered; a store busy this moment is looked at
  // again.
  int AddsInDoubt() {
    try {
      SQLite::Database db((cli.Data() / "Data.db").string());
      return db.execAndGet("SELECT count(*) FROM tPublication WHERE step=1").getInt();
    } catch (const SQLite::Exception&) {
      return 0;
    }
  }

  test::TMarketSim sim{Shop()};
  test::TCliRunner cli;
  test::TMarketSim::Shop shop;
};

}  // namespace

// Killed after the shop has taken some items, and once while an add is on its way: the runs
// after it add no item twice; the one whose add was cut off is reported, not added blindly; at
// the end every item is in the shop once with all its pictures.
TEST_F(PublishKillTest, KilledRunsResumeWithoutDoublesOrGaps) {
  // Slow pictures: each item takes long enough to be cut between its steps.
  ASSERT_TRUE(sim.Control(R"({"fault":{"method":"taobao.item.img.upload","latency_ms":150}})"));
  for (size_t seen : {1u, 3u}) {
    test::TChildProcess run(Publish(), cli.Home() / "publish.out");
    ASSERT_TRUE(run.WaitFor([&] { return ItemsInShop() >= seen; })) << run.Output();
    run.Kill(SIGKILL);
    EXPECT_EQ(run.Wait(), 128 + SIGKILL) << "the kill after " << seen << " items missed the run";
    for (const auto& [id, copy] : Copies()) EXPECT_EQ(copy.Count, 1) << id;
  }

  // The next add is held by the platform; the run is killed while it waits for the answer.
  const size_t before = ItemsInShop();
  ASSERT_LT(before, static_cast<size_t>(kItems));
  ASSERT_TRUE(sim.Control(R"({"fault":{"method":"taobao.item.add","stall_ms":20000,"times":1}})"));
  {
    test::TChildProcess run(Publish("1"), cli.Home() / "publish.out");
    ASSERT_TRUE(run.WaitFor([&] { return AddsInDoubt() > 0; })) << run.Output();
    run.Kill(SIGKILL);
    EXPECT_EQ(run.Wait(), 128 + SIGKILL);
  }
  ASSERT_TRUE(sim.Control(R"({"clear_faults":true})"));
  test::TChildProcess rerun(Publish(), cli.Home() / "publish.out");
  EXPECT_EQ(rerun.Wait(), 1) << rerun.Output();
  const std::string out = rerun.Output();
  EXPECT_NE(out.find("上次发布在添加宝贝时中断，无法确定宝贝是否已加入店铺"), std::string::npos)
      << out;
  EXPECT_NE(out.find("发布错误 1"), std::string::npos) << out;

  // The seller looks in the shop. The stand-in may have served the held add once the program
  // was gone: then the copy is there without its pictures (the run said it could not tell);
  // else --again sends the item whole.
  SQLite::Database db((cli.Data() / "Data.db").string());
  const std::string doubtful =
      db.execAndGet("SELECT num_iid FROM tPublication WHERE step=1").getString();
  const bool arrived = ItemsInShop() == static_cast<size_t>(kItems);
  if (!arrived) {
    test::TChildProcess again(
        test::CliArgv(cli.Home(), cli.Data(),
                      {"publish", "--shop", shop.Nick, "--ids", doubtful, "--again"}),
        cli.Home() / "again.out");
    EXPECT_EQ(again.Wait(), 0) << again.Output();
  }
  const auto copies = Copies();
  EXPECT_EQ(copies.size(), static_cast<size_t>(kItems));
  int withoutPictures = 0;
  for (const auto& [id, copy] : copies) {
    EXPECT_EQ(copy.Count, 1) << id;
    if (copy.Mains == 0 && copy.Props == 0) {
      ++withoutPictures;
      continue;
    }
    EXPECT_EQ(copy.Mains, kMainPictures) << id;
    EXPECT_EQ(copy.Props, kPropPictures) << id;
  }
  EXPECT_EQ(withoutPictures, arrived ? 1 : 0);
}
