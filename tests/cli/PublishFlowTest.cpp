#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "ExportFixture.h"
#include "api/AuthorizeCallback.h"
#include "core/Digest.h"
#include "support/CliRunner.h"
#include "support/MarketSim.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

const std::string kCallback = "http://127.0.0.1/vistrel/authorized";

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Unquoted(const std::string& cell) {
  if (cell.size() < 2 || cell.front() != '"') return cell;
  std::string out;
  for (size_t i = 1; i + 1 < cell.size(); ++i) {
    out += cell[i];
    if (cell[i] == '"') ++i;
  }
  return out;
}

// A text as a package line holds it: CR LF dropped, other breaks and tabs made spaces.
std::string OneLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else {
      out += text[i] == '\r' || text[i] == '\n' || text[i] == '\t' ? ' ' : text[i];
    }
  }
  return out;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Text(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject() || !object.HasMember(name)) return {};
  const rapidjson::Value& v = object[name];
  if (v.IsString()) return v.GetString();
  if (v.IsInt64()) return std::to_string(v.GetInt64());
  return {};
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(by, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Items downloaded from the stand-in's shop into a fresh store, and that same shop authorized
// through the stand-in's authorization page to publish them into.
class PublishFlow : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void Start(int items = 3, int shops = 1) {
    test::TMarketSimOptions o;
    o.Shops = shops;
    o.ItemsPerShop = items;
    o.PicturesPerItem = 2;
    o.DescKb = 1;
    o.ExtraArgs = {"--large-every", "0"};
    sim = std::make_unique<test::TMarketSim>(o);
    ASSERT_TRUE(cli.UseMarketSim(*sim)) << cli.Out;
    shop = sim->Catalogue().at(0);
    std::string ids;
    for (const std::string& id : shop.ItemIds) ids += " " + id;
    ASSERT_EQ(cli.Run("download --tag 春" + ids), 0) << cli.Out;
  }

  // The session the grant hands the callback, verified with the key's secret.
  TAuthorizeResult Grant(const std::string& nick) {
    const std::string location = sim->Grant(nick);
    EXPECT_FALSE(location.empty());
    TAuthorizeResult r =
        ParseAuthorizeCallback(location, kCallback, sim->DefaultAppKey(), sim->DefaultAppSecret());
    EXPECT_TRUE(r.ok) << r.error << "\n" << location;
    return r;
  }
  void Authorize(const std::string& extra = {}) {
    const TAuthorizeResult r = Grant(shop.Nick);
    ASSERT_EQ(cli.Run("shops add --appkey " + sim->DefaultAppKey() + extra, r.session + "\n"), 0)
        << cli.Out;
  }

  rapidjson::Document Published() {
    rapidjson::Document doc;
    const std::string text =
        sim->Get("/_published?shop=" + httplib::detail::encode_query_param(shop.Nick));
    doc.Parse(text.c_str(), text.size());
    EXPECT_TRUE(doc.IsObject() && doc.HasMember("items")) << text;
    return doc;
  }
  std::vector<std::string> PublishedIds() {
    std::vector<std::string> ids;
    rapidjson::Document doc = Published();
    if (doc.IsObject() && doc.HasMember("items"))
      for (const auto& item : doc["items"].GetArray()) ids.push_back(Text(item, "num_iid"));
    return ids;
  }

  // num_iid -> the copy's id, from the lines of a publish run.
  std::map<std::string, std::string> NewIds(const std::string& out) {
    std::map<std::string, std::string> ids;
    std::smatch m;
    std::regex line("(\\d+)\t已发布\t(\\d+)\t");
    for (auto it = out.cbegin(); std::regex_search(it, out.cend(), m, line); it = m.suffix().first)
      ids[m[1]] = m[2];
    return ids;
  }

  // The item's tb5 package line by column key, with the package's folder.
  std::map<std::string, std::string> Exported(const std::string& num_iid) {
    const fs::path file = cli.Home() / ("e" + num_iid + ".csv");
    EXPECT_EQ(cli.Run("export --format tb5 --out " + file.string() + " --ids " + num_iid), 0)
        << cli.Out;
    auto lines = test::ReadExportLines(file);
    EXPECT_EQ(lines.size(), 4u);
    if (lines.size() != 4) return {};
    auto keys = test::SplitTabs(lines[1]), values = test::SplitTabs(lines[3]);
    std::map<std::string, std::string> byKey;
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) byKey[keys[i]] = values[i];
    return byKey;
  }

  // The stored picture file of that name (the package names pictures as the store does).
  fs::path StoredFile(const std::string& name) {
    for (const fs::path& folder : {cli.Data(), cli.Home()})
      for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == name && entry.path().parent_path().filename() == "宝贝图片")
          return entry.path();
    return {};
  }

  const rapidjson::Value* PublishedItem(const rapidjson::Document& doc, const std::string& id) {
    for (const auto& item : doc["items"].GetArray())
      if (Text(item, "num_iid") == id) return &item;
    return nullptr;
  }

  // Everything the copy `newIid` holds is what the package export writes of `num_iid`.
  void ExpectSameAsPackage(const rapidjson::Document& doc, const std::string& num_iid,
                           const std::string& newIid) {
    SCOPED_TRACE(num_iid + " -> " + newIid);
    const rapidjson::Value* item = PublishedItem(doc, newIid);
    ASSERT_NE(item, nullptr);
    const rapidjson::Value& f = (*item)["fields"];
    auto line = Exported(num_iid);
    ASSERT_FALSE(line.empty());
    const std::pair<std::string, std::string> same[] = {
        {Text(f, "title"), Unquoted(line["title"])},
        {Text(f, "price"), line["price"]},
        {Text(f, "num"), line["num"]},
        {Text(f, "cid"), line["cid"]},
        {Text(f, "props"), Unquoted(line["cateProps"])},
        {Text(f, "location.state"), Unquoted(line["location_state"])},
        {Text(f, "location.city"), Unquoted(line["location_city"])},
        {Text(f, "input_pids"), Unquoted(line["inputPids"])},
        {Text(f, "input_str"), Unquoted(line["inputValues"])},
        {Text(f, "property_alias"), Unquoted(line["propAlias"])},
        {Text(f, "outer_id"), Unquoted(line["outer_id"])},
    };
    for (const auto& [published, exported] : same) EXPECT_EQ(published, exported);
    EXPECT_FALSE(Text(f, "title").empty());

    // SKUs: the package's "price:quantity:outer id:properties;" per SKU.
    std::string skus;
    if (!Text(f, "sku_properties").empty()) {
      auto props = Split(Text(f, "sku_properties"), ','),
           quantities = Split(Text(f, "sku_quantities"), ','),
           prices = Split(Text(f, "sku_prices"), ','), outer = Split(Text(f, "sku_outer_ids"), ',');
      ASSERT_EQ(quantities.size(), props.size());
      ASSERT_EQ(prices.size(), props.size());
      ASSERT_EQ(outer.size(), props.size());
      for (size_t i = 0; i < props.size(); ++i)
        skus += prices[i] + ":" + quantities[i] + ":" + outer[i] + ":" + props[i] + ";";
    }
    EXPECT_EQ(skus, Unquoted(line["skuProps"]));

    // The description: each picture the package carries went to the picture space (same
    // bytes), the others keep their address; the rest is the same text.
    const std::regex img("(<img[^>]*?src=\")([^\"]*)\"", std::regex::icase);
    auto srcs = [&](const std::string& html) {
      std::vector<std::string> out;
      for (std::sregex_iterator it(html.begin(), html.end(), img), end; it != end; ++it)
        out.push_back((*it)[2]);
      return out;
    };
    const std::string sentDesc = OneLine(Text(f, "desc")), packageDesc = line["description"];
    const auto sentSrcs = srcs(sentDesc), packageSrcs = srcs(packageDesc);
    ASSERT_EQ(sentSrcs.size(), packageSrcs.size()) << sentDesc;
    int moved = 0;
    for (size_t i = 0; i < sentSrcs.size(); ++i) {
      if (packageSrcs[i].rfind("file://", 0) != 0) {
        EXPECT_EQ(sentSrcs[i], packageSrcs[i]);
        continue;
      }
      ++moved;
      const std::string space = sim->BaseUrl() + "/_space/";
      ASSERT_EQ(sentSrcs[i].rfind(space, 0), 0u) << sentSrcs[i];
      const std::string bytes = sim->Get(sentSrcs[i].substr(sim->BaseUrl().size()));
      EXPECT_EQ(Md5HexOfBytes(bytes), Md5HexOfBytes(ReadBytes(packageSrcs[i].substr(7))))
          << sentSrcs[i] << " " << packageSrcs[i];
    }
    EXPECT_GT(moved, 0) << packageDesc;
    EXPECT_EQ(std::regex_replace(sentDesc, img, "$1\""),
              std::regex_replace(packageDesc, img, "$1\""));

    // Main and property pictures: the stored files' bytes, at the package's positions.
    std::map<std::string, std::string> mains, props;  // position or properties -> md5
    for (const auto& p : (*item)["item_imgs"].GetArray())
      mains[std::to_string(p["position"].GetInt())] = Upper(Text(p, "md5"));
    for (const auto& p : (*item)["prop_imgs"].GetArray())
      props[Text(p, "properties")] = Upper(Text(p, "md5"));
    std::map<std::string, std::string> wantMains, wantProps;
    for (const std::string& entry : Split(Unquoted(line["picture"]), ';')) {
      if (entry.empty()) continue;
      auto parts = Split(entry.substr(0, entry.find('|')), ':');  // name:kind:position:props
      ASSERT_GE(parts.size(), 4u) << entry;
      const fs::path stored = StoredFile(parts[0] + ".tbi");
      ASSERT_FALSE(stored.empty()) << parts[0];
      const std::string md5 = Upper(Md5HexOfBytes(ReadBytes(stored)));
      if (parts[1] == "1") {
        wantMains[parts[2]] = md5;
      } else {
        std::string properties = parts[3];
        for (size_t k = 4; k < parts.size(); ++k) properties += ":" + parts[k];
        wantProps[properties] = md5;
      }
    }
    EXPECT_FALSE(wantMains.empty());
    EXPECT_EQ(mains, wantMains);
    EXPECT_EQ(props, wantProps);
  }

  test::TCliRunner cli;
  std::unique_ptr<test::TMarketSim> sim;
  test::TMarketSim::Shop shop;
};

// The whole road: a session from the authorization page, the shop added with it, each item
// published in one of the three modes, and the shop then holds what the package export writes
// of the same items after the same rules.
class PublishFlowTest : public PublishFlow {};
// Fixtures of their own size start the stand-in themselves.
class PublishFlowSized : public PublishFlow {
 protected:
  void SetUp() override {}
  std::string Db() const { return (cli.Data() / "Data.db").string(); }
};

TEST_F(PublishFlowTest, PublishedItemsHoldWhatThePackageWrites) {
  Authorize();
  ASSERT_EQ(cli.Run("shops list"), 0);
  EXPECT_TRUE(cli.Has(shop.Nick + "\t" + sim->DefaultAppKey())) << cli.Out;

  const struct {
    std::string Mode, Status, ListTime;
  } modes[] = {
      {"now", "onsale", ""},
      {"warehouse", "instock", ""},
      {"'at=2998-02-03 04:05:06'", "onsale", "2998-02-03 04:05:06"},
  };
  ASSERT_EQ(shop.ItemIds.size(), std::size(modes));
  std::map<std::string, std::string> newIds;
  for (size_t i = 0; i < std::size(modes); ++i) {
    ASSERT_EQ(cli.Run("publish --shop " + shop.Nick + " --ids " + shop.ItemIds[i] + " --mode " +
                      modes[i].Mode),
              0)
        << cli.Out;
    auto ids = NewIds(cli.Out);
    ASSERT_EQ(ids.count(shop.ItemIds[i]), 1u) << cli.Out;
    newIds[shop.ItemIds[i]] = ids[shop.ItemIds[i]];
  }
  rapidjson::Document doc = Published();
  ASSERT_EQ(doc["items"].Size(), std::size(modes));
  for (size_t i = 0; i < std::size(modes); ++i) {
    const std::string& id = shop.ItemIds[i];
    ExpectSameAsPackage(doc, id, newIds[id]);
    const rapidjson::Value* item = PublishedItem(doc, newIds[id]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Text((*item)["fields"], "approve_status"), modes[i].Status) << modes[i].Mode;
    EXPECT_EQ(Text((*item)["fields"], "list_time"), modes[i].ListTime) << modes[i].Mode;
  }

  // Once there, an item is not added again by the same command.
  ASSERT_EQ(cli.Run("publish --shop " + shop.Nick + " --tag 春"), 0) << cli.Out;
  EXPECT_TRUE(cli.Has("已发布过，未重复发布")) << cli.Out;
  EXPECT_EQ(Published()["items"].Size(), std::size(modes));
}

// Each of the platform's limits, broken by one stored item, is found by --check before
// anything is sent, with its reason on the item's line.
TEST_F(PublishFlowSized, CheckRefusesEachLimitOnStoredItems) {
  Start(7);
  const auto& ids = shop.ItemIds;
  auto mainFile = [&](const std::string& num_iid) {
    SQLite::Database db(Db());
    return StoredFile(db.execAndGet("SELECT FileName FROM tImgInfo WHERE num_iid='" + num_iid +
                                    "' AND ImgType=0 ORDER BY position LIMIT 1")
                          .getString() +
                      ".tbi");
  };
  std::string longTitle;
  for (int i = 0; i < 31; ++i) longTitle += "宝";
  const struct {
    std::string Sql;           // on the item's row
    std::string PictureBytes;  // written over its first main picture when not empty
    std::string Reason;
  } cases[] = {
      {"UPDATE tItem SET title='" + longTitle + "' WHERE num_iid=?", "", "超过60个字符的上限"},
      {"UPDATE tItem SET description='<p>' || printf('%.25001c', 'x') || '</p>' WHERE num_iid=?",
       "", "超过25000个字符的上限"},
      {"", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(3 * 1024 * 1024, 'j'), "超过3M的上限"},
      {"", "这不是图片，只是文字", "不是JPEG、PNG或GIF图片"},
      {"UPDATE tItem SET price=200000000 WHERE num_iid=?", "", "不在0.01至100000000元之间"},
      {"INSERT INTO tImgInfo(position,id,ItemID,num_iid,url,ImgType,IsLoadOk,FileName) "
       "SELECT position+10*k.n,id,ItemID,num_iid,url||k.n,ImgType,IsLoadOk,FileName FROM tImgInfo,"
       "(SELECT 1 AS n UNION SELECT 2 UNION SELECT 3) k WHERE num_iid=? AND ImgType=0",
       "", "张主图，超过5张的上限"},
      {"UPDATE tItem SET cid=0 WHERE num_iid=?", "", "没有类目（cid）"},
  };
  ASSERT_EQ(ids.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (!cases[i].Sql.empty()) {
      SQLite::Database db(Db(), SQLite::OPEN_READWRITE);
      SQLite::Statement change(db, cases[i].Sql);
      change.bind(1, ids[i]);
      ASSERT_GT(change.exec(), 0) << cases[i].Sql;
    }
    if (!cases[i].PictureBytes.empty()) {
      const fs::path file = mainFile(ids[i]);
      ASSERT_FALSE(file.empty()) << ids[i];
      std::ofstream(file, std::ios::binary | std::ios::trunc) << cases[i].PictureBytes;
    }
  }
  Authorize();
  EXPECT_EQ(cli.RunApart("publish --shop " + shop.Nick + " --tag 春 --check"), 1) << cli.Err;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const size_t at = cli.Out.find(ids[i] + "\t不能发布\t-\t");
    ASSERT_NE(at, std::string::npos) << cases[i].Reason << "\n" << cli.Out;
    const std::string line = cli.Out.substr(at, cli.Out.find('\n', at) - at);
    EXPECT_NE(line.find(cases[i].Reason), std::string::npos) << line;
  }
  // Without --check the same items are refused the same way and nothing reaches the shop.
  EXPECT_EQ(cli.Run("publish --shop " + shop.Nick + " --tag 春"), 1);
  EXPECT_TRUE(cli.Has("发布错误 7")) << cli.Out;
  EXPECT_TRUE(PublishedIds().empty());
}

// A refusal of the platform itself (an item that passes the check but the shop will not take,
// a picture it will not take) reaches the seller in the platform's words on the item's line;
// the next run finishes that item where it stood, and nothing is in the shop twice.
// The whole address the page sent the seller back to may be pasted instead of the session: it is
// checked with the key's secret and gives the expiry; a changed one keeps nothing.
TEST_F(PublishFlowTest, ThePastedCallbackAddressIsCheckedAndGivesTheExpiry) {
  const std::string location = sim->Grant(shop.Nick);
  ASSERT_FALSE(location.empty());
  const size_t at = location.find("top_session=") + std::string("top_session=").size();
  std::string tampered = location;
  tampered[at + 1] = tampered[at + 1] == 'a' ? 'b' : 'a';
  EXPECT_EQ(cli.Run("shops add --appkey " + sim->DefaultAppKey(), tampered + "\n"), 1);
  EXPECT_TRUE(cli.Has("授权返回的地址不能用")) << cli.Out;
  ASSERT_EQ(cli.Run("shops list --json"), 0);
  EXPECT_FALSE(cli.Has(shop.Nick)) << cli.Out;

  ASSERT_EQ(cli.Run("shops add --appkey " + sim->DefaultAppKey(), location + "\n"), 0) << cli.Out;
  ASSERT_EQ(cli.Run("shops list --json"), 0);
  rapidjson::Document doc;
  doc.Parse(cli.Out.c_str());
  ASSERT_TRUE(doc.IsArray() && doc.Size() == 1) << cli.Out;
  EXPECT_EQ(Text(doc[0], "nick"), shop.Nick);
  EXPECT_FALSE(Text(doc[0], "expires").empty()) << cli.Out;
  EXPECT_FALSE(doc[0]["expired"].GetBool());
  ASSERT_EQ(cli.Run("publish --shop " + shop.Nick + " --ids " + shop.ItemIds[0]), 0) << cli.Out;
  EXPECT_EQ(PublishedIds().size(), 1u);
}

TEST_F(PublishFlowTest, ThePlatformsRefusalReachesTheSellerAndTheItemResumes) {
  Authorize();
  const struct {
    std::string Method, SubCode, SubMsg;
  } faults[] = {
      {"taobao.item.add", "isv.invalid-parameter:title", "标题不能超过60个字符（一个汉字算两个）"},
      {"taobao.item.img.upload", "isv.invalid-parameter:img-size", "图片大小不能超过3M"},
      {"taobao.item.propimg.upload", "isv.invalid-parameter:img-type", "图片类型不支持"},
  };
  ASSERT_EQ(shop.ItemIds.size(), std::size(faults));
  for (size_t i = 0; i < std::size(faults); ++i) {
    SCOPED_TRACE(faults[i].Method);
    ASSERT_TRUE(sim->Control(
        R"({"fault":{"method":")" + faults[i].Method +
        R"(","error_code":15,"error_msg":"Remote service error","sub_code":")" + faults[i].SubCode +
        R"(","sub_msg":")" + faults[i].SubMsg + R"(","times":1}})"));
    EXPECT_EQ(cli.Run("publish --shop " + shop.Nick + " --ids " + shop.ItemIds[i]), 1);
    EXPECT_TRUE(cli.Has(shop.ItemIds[i] + "\t发布错误\t")) << cli.Out;
    EXPECT_TRUE(cli.Has(faults[i].SubMsg)) << cli.Out;
    EXPECT_TRUE(cli.Has("发布错误 1")) << cli.Out;
  }
  ASSERT_EQ(cli.Run("publish --shop " + shop.Nick + " --tag 春"), 0) << cli.Out;
  const std::map<std::string, std::string> newIds = NewIds(cli.Out);
  ASSERT_EQ(newIds.size(), std::size(faults)) << cli.Out;
  rapidjson::Document doc = Published();
  EXPECT_EQ(doc["items"].Size(), std::size(faults));
  for (const auto& [num_iid, newIid] : newIds) ExpectSameAsPackage(doc, num_iid, newIid);
}

// An expiry the program knows is said before any item is touched; one only the platform knows
// stops the run at its first refusal, leaving every item to the run after re-authorization.
TEST_F(PublishFlowTest, AnExpiredSessionStopsTheRunBeforeAnythingIsAdded) {
  Authorize(" --expires '2001-02-03 04:05:06'");
  EXPECT_EQ(cli.Run("publish --shop " + shop.Nick + " --tag 春"), 1);
  EXPECT_TRUE(cli.Has("店铺 " + shop.Nick + " 的授权已于 2001-02-03 04:05:06 过期，请重新授权"))
      << cli.Out;
  EXPECT_TRUE(PublishedIds().empty());

  Authorize(" --shop " + shop.Nick);  // no expiry known: the platform's word decides
  ASSERT_TRUE(sim->Control(R"({"expire_sessions":")" + shop.Nick + R"("})"));
  EXPECT_EQ(cli.Run("publish --shop " + shop.Nick + " --tag 春"), 1);
  EXPECT_TRUE(cli.Has("店铺 " + shop.Nick + " 的授权已失效")) << cli.Out;
  EXPECT_TRUE(cli.Has("session-expired")) << cli.Out;
  EXPECT_FALSE(cli.Has("\t已发布\t")) << cli.Out;
  rapidjson::Document doc = Published();
  EXPECT_EQ(doc["items"].Size(), 0u);
  EXPECT_EQ(doc["pictures"].Size(), 0u);

  Authorize(" --shop " + shop.Nick);
  ASSERT_EQ(cli.Run("publish --shop " + shop.Nick + " --tag 春"), 0) << cli.Out;
  EXPECT_EQ(NewIds(cli.Out).size(), shop.ItemIds.size()) << cli.Out;
  EXPECT_EQ(PublishedIds().size(), shop.ItemIds.size());
}

// Re-authorizing a stored shop with a session the page gave another shop keeps nothing.
TEST_F(PublishFlowSized, AnotherShopsSessionIsRefusedOnReauthorization) {
  Start(1, 2);
  Authorize();
  const std::string other = sim->Catalogue().at(1).Nick;
  const TAuthorizeResult r = Grant(other);
  EXPECT_EQ(cli.Run("shops add --appkey " + sim->DefaultAppKey() + " --shop " + shop.Nick,
                    r.session + "\n"),
            1);
  EXPECT_TRUE(cli.Has("这个授权码属于店铺 " + other + "，不是要重新授权的店铺 " + shop.Nick))
      << cli.Out;
  ASSERT_EQ(cli.Run("shops list"), 0);
  EXPECT_FALSE(cli.Has(other)) << cli.Out;
  // The stored shop still publishes with its own session.
  ASSERT_EQ(cli.Run("publish --shop " + shop.Nick + " --tag 春"), 0) << cli.Out;
  EXPECT_EQ(PublishedIds().size(), 1u);
}

// The platform reads a set time as Beijing time, whatever the zone of the seller's machine: a
// time already past there is refused before anything is sent, one still ahead goes through.
TEST_F(PublishFlowTest, ASetTimeIsBeijingTime) {
  Authorize();
  auto beijing = [](std::chrono::minutes offset) {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() +
                                                               std::chrono::hours(8) + offset);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return std::string(text);
  };
  const std::string past = beijing(-std::chrono::minutes(30)),
                    ahead = beijing(std::chrono::minutes(30));
  EXPECT_EQ(cli.Run("publish --shop " + shop.Nick + " --ids " + shop.ItemIds[0] +
                    " --mode 'at=" + past + "'"),
            1);
  EXPECT_TRUE(cli.Has("定时上架的时间 " + past + " 已经过去")) << cli.Out;
  rapidjson::Document doc = Published();
  EXPECT_EQ(doc["items"].Size(), 0u);
  EXPECT_EQ(doc["pictures"].Size(), 0u);

  ASSERT_EQ(cli.Run("publish --shop " + shop.Nick + " --ids " + shop.ItemIds[0] +
                    " --mode 'at=" + ahead + "'"),
            0)
      << cli.Out;
  doc = Published();
  ASSERT_EQ(doc["items"].Size(), 1u);
  EXPECT_EQ(Text(doc["items"][0]["fields"], "list_time"), ahead);
}

// An add whose answer is lost or unreadable may or may not have reached the shop: the item is
// reported in doubt with the reason, not added again by later runs, and --again sends it anew.
TEST_F(PublishFlowTest, AnAddWithoutAnAnswerIsInDoubt) {
  Authorize();
  const struct {
    std::string Fault, Reason;
  } cases[] = {
      {R"("status":500)", "HTTP 500"},
      {R"("empty_body":true)", "平台的回复为空"},
      {R"("non_json":true)", "平台的回复不可读"},
  };
  ASSERT_EQ(shop.ItemIds.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Fault);
    ASSERT_TRUE(sim->Control(R"({"fault":{"method":"taobao.item.add",)" + cases[i].Fault +
                             R"(,"times":1}})"));
    const std::string publish = "publish --shop " + shop.Nick + " --ids " + shop.ItemIds[i];
    EXPECT_EQ(cli.Run(publish), 1);
    EXPECT_TRUE(cli.Has(shop.ItemIds[i] + "\t发布错误\t-\t添加宝贝时没有得到平台可读的回答，"
                                          "无法确定宝贝是否已加入店铺"))
        << cli.Out;
    EXPECT_TRUE(cli.Has(cases[i].Reason)) << cli.Out;
    EXPECT_EQ(cli.Run(publish), 1);
    EXPECT_TRUE(cli.Has("上次发布在添加宝贝时中断，无法确定宝贝是否已加入店铺")) << cli.Out;
  }
  EXPECT_TRUE(PublishedIds().empty());  // the stand-in served none of them

  ASSERT_EQ(cli.Run("publish --again --shop " + shop.Nick + " --tag 春"), 0) << cli.Out;
  EXPECT_EQ(PublishedIds().size(), shop.ItemIds.size());
}

}  // namespace
