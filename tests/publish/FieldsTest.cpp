#include <gtest/gtest.h>

#include "PublishFixture.h"
#include "export/ExportRun.h"
#include "export/ExportLayout.h"
#include "export/ItemExpentOption.h"
#include "export/PackageAddress.h"

using namespace vistrel;

namespace {

std::string Unquoted(const std::string& cell) {
  if (cell.size() < 2 || cell.front() != '"') return cell;
  std::string out;
  for (size_t i = 1; i + 1 < cell.size(); ++i) {
    out += cell[i];
    if (cell[i] == '"') ++i;  // a doubled quote
  }
  return out;
}

class FieldsTest : public test::PublishTest {
 protected:
  // The item's tb5 line, by column key.
  std::map<std::string, std::string> Exported(const std::string& num_iid) {
    struct TDone : IExportObserver {
      void Finished() override { Ended = true; }
      bool Ended = false;
    } done;
    TExportRun run(&done);
    EXPECT_TRUE(run.SetChoice(TExportChoice::Ids({num_iid})));
    EXPECT_TRUE(run.Start(File, kExpTb5));
    Store.Queue.ServeUntil([&] { return done.Ended; });
    auto lines = test::ReadExportLines(File);
    EXPECT_EQ(lines.size(), 4u);
    if (lines.size() != 4) return {};
    auto keys = test::SplitTabs(lines[1]), values = test::SplitTabs(lines[3]);
    std::map<std::string, std::string> byKey;
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) byKey[keys[i]] = values[i];
    return byKey;
  }

  std::string File = (Store.Out / "pkg.csv").string();
};

// Publishing writes what the package export writes for the same item after the same rules:
// title and description filters, the price adjustment, the quantity, the category, properties,
// SKUs and location; the description's stored picture points at its new home in both.
TEST_F(FieldsTest, EveryFieldIsWhatThePackageExportWrites) {
  Store.SaveRules(tFilerOptions::Default(), [](TFilerDescCls& r) {
    auto flags = r.FilerOption();
    for (Options f : {foAdjustPrice, foChgCount, foEndTitleAdd, foRegExTitleKey, foBeginAddDesc})
      flags.Include(f);
    r.SetFilerOption(flags);
    r.AdjustPriceType = 0;
    r.AdjustPriceCount = TCurrency::FromDouble(2);
    r.ChgCount = 99;
    r.EndTitleAdd = " 包邮";
    r.RegExTitleKey = {{"测试", "新款"}};
    r.BeginAddDesc = "<p>开头</p>";
  });
  AddItem("501", 2, true,
          {{"freight_payer", "buyer"}, {"stuff_status", "second"}, {"has_showcase", 1}});
  // The picture space hands out the address the package gives the picture, so the two
  // descriptions can be compared whole.
  auto option = TItemExpentOption::Create(File, kExpTb5);
  ASSERT_TRUE(option);
  const std::string descUrl = option->ImageDescPathUrl();
  Shop.PathOf = [&](const std::string& name) { return TPackageAddress::InHtml(descUrl + name); };

  ASSERT_TRUE(Publish(Request({"501"}))) << Run.LastError();
  const auto state = Shop.State();
  ASSERT_EQ(state.Added.size(), 1u) << Run.Jobs()[0].Remark;
  const TNewItemFields& sent = state.Added[0].second;
  auto line = Exported("501");
  ASSERT_FALSE(line.empty());

  EXPECT_EQ(sent.title, "新款宝贝 501 包邮");
  EXPECT_EQ(sent.title, Unquoted(line["title"]));
  EXPECT_EQ(sent.price, "14.5");
  EXPECT_EQ(sent.num, "99");
  EXPECT_NE(sent.desc.find("<p>开头</p>"), std::string::npos);
  EXPECT_NE(sent.desc.find(descUrl), std::string::npos) << sent.desc;
  const std::pair<std::string, std::string> same[] = {
      {sent.price, line["price"]},
      {sent.num, line["num"]},
      {sent.cid, line["cid"]},
      {sent.desc, line["description"]},
      {sent.location_state, Unquoted(line["location_state"])},
      {sent.location_city, Unquoted(line["location_city"])},
      {sent.valid_thru, line["valid_thru"]},
      {sent.post_fee, line["post_fee"]},
      {sent.ems_fee, line["ems_fee"]},
      {sent.express_fee, line["express_fee"]},
      {sent.props, Unquoted(line["cateProps"])},
      {sent.input_pids, Unquoted(line["inputPids"])},
      {sent.input_str, Unquoted(line["inputValues"])},
      {sent.outer_id, Unquoted(line["outer_id"])},
      {sent.property_alias, Unquoted(line["propAlias"])},
  };
  for (const auto& [published, exported] : same) EXPECT_EQ(published, exported);
  // Coded fields: the package writes the assistant's codes, the platform takes words.
  EXPECT_EQ(line["stuff_status"], "1");
  EXPECT_EQ(sent.stuff_status, "second");
  EXPECT_EQ(line["freight_payer"], "2");
  EXPECT_EQ(sent.freight_payer, "buyer");
  EXPECT_EQ(line["has_invoice"] + line["has_warranty"] + line["has_showcase"], "101");
  EXPECT_EQ(sent.has_invoice + sent.has_warranty + sent.has_showcase, "truefalsetrue");
  // The SKUs of the stored text, one per comma.
  EXPECT_EQ(Unquoted(line["skuProps"]),
            "12.5:3:A1:1627207:28341;20509:28315;13:2::1627207:28320;20509:28315;");
  EXPECT_EQ(sent.sku_properties, "1627207:28341;20509:28315,1627207:28320;20509:28315");
  EXPECT_EQ(sent.sku_quantities, "3,2");
  EXPECT_EQ(sent.sku_prices, "12.5,13");
  EXPECT_EQ(sent.sku_outer_ids, "A1,");
  EXPECT_EQ(sent.approve_status, "onsale");
  EXPECT_EQ(sent.list_time, "");

  // The pictures went with it: the description's to the picture space, main pictures with the
  // first as the major one, the property picture with its value.
  EXPECT_EQ(state.Pictures, std::vector<std::string>{"d501.jpg"});
  EXPECT_EQ(state.MainImgs.at(state.Added[0].first), (std::vector<int>{0, 1}));
  EXPECT_EQ(state.PropImgs.at(state.Added[0].first),
            std::vector<std::string>{"1627207:28341"});
  EXPECT_EQ(Run.Jobs()[0].St, kPubDone);
  EXPECT_EQ(Run.Jobs()[0].NewIid, state.Added[0].first);
}

// The mode decides how the copy goes on sale.
TEST_F(FieldsTest, TheModeSetsTheSaleFields) {
  AddItem("601");
  AddItem("602");
  auto warehouse = Request({"601"});
  warehouse.Mode = TPublishMode::Warehouse;
  ASSERT_TRUE(Publish(warehouse)) << Run.LastError();
  auto at = Request({"602"});
  at.Mode = TPublishMode::At;
  at.ListTime = "2998-02-03 04:05:06";
  ASSERT_TRUE(Publish(at)) << Run.LastError();
  const auto added = Shop.State().Added;
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].second.approve_status + "|" + added[0].second.list_time, "instock|");
  EXPECT_EQ(added[1].second.approve_status + "|" + added[1].second.list_time,
            "onsale|2998-02-03 04:05:06");

  at.ListTime = "2001-01-01 00:00:00";
  EXPECT_FALSE(Run.Start(at));
  EXPECT_NE(Run.LastError().find("已经过去"), std::string::npos) << Run.LastError();
}

}  // namespace
