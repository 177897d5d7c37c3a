#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <iostream>
#include <vector>

#include "cli/Commands.h"
#include "core/Currency.h"
#include "core/Query.h"

namespace vistrel::cli {
namespace {

// One stored item as the list shows it, with the number of its picture rows.
struct TItemLine {
  int ItemID = 0;
  std::string num_iid, title, price, ItemTag, LoadTime;
  bool IsimgAOk = false, IsimgBOk = false;
  int ItemPictures = 0, PropPictures = 0, DescPictures = 0;
};

std::string PriceText(const TVariant& v) {
  if (v.IsNull()) return {};
  TCurrency price;
  if (v.IsText()) return TCurrency::TryParse(v.AsString(), price) ? price.ToString() : v.AsString();
  return TCurrency::FromDouble(v.AsDouble()).ToString();
}

bool ReadItems(const std::string& tag, bool byTag, std::vector<TItemLine>& lines) {
  TQuery q(dmData->conData);
  try {
    q.SetSql(
        "select ItemID, num_iid, title, price, ItemTag, IsimgAOk, IsimgBOk, LoadTime, "
        "(select count(*) from tImgInfo p where p.num_iid=t.num_iid and p.ImgType=0) as "
        "ItemPictures, "
        "(select count(*) from tImgInfo p where p.num_iid=t.num_iid and p.ImgType=1) as "
        "PropPictures, "
        "(select count(*) from tDescImg d where d.num_iid=t.num_iid) as DescPictures "
        "from tItem t" +
        std::string(byTag ? " where t.ItemTag=:tag" : "") + " order by t.ItemID");
    if (byTag) q.SetParam("tag", tag);
    q.Open();
    for (; !q.Eof(); q.Next()) {
      TItemLine l;
      l.ItemID = q.FieldByName("ItemID").AsInt32();
      l.num_iid = q.FieldByName("num_iid").AsString();
      l.title = q.FieldByName("title").AsString();
      l.price = PriceText(q.FieldByName("price"));
      l.ItemTag = q.FieldByName("ItemTag").AsString();
      l.IsimgAOk = q.FieldByName("IsimgAOk").AsBool();
      l.IsimgBOk = q.FieldByName("IsimgBOk").AsBool();
      l.LoadTime = q.FieldByName("LoadTime").AsString();
      l.ItemPictures = q.FieldByName("ItemPictures").AsInt32();
      l.PropPictures = q.FieldByName("PropPictures").AsInt32();
      l.DescPictures = q.FieldByName("DescPictures").AsInt32();
      lines.push_back(std::move(l));
    }
    return true;
  } catch (const std::exception& e) {
    std::cerr << "vistrel-cli: cannot read the items: " << e.what() << std::endl;
    return false;
  }
}

void PrintJson(const std::vector<TItemLine>& lines) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  auto text = [&w](const char* key, const std::string& value) {
    w.Key(key);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
  };
  w.StartArray();
  for (const auto& l : lines) {
    w.StartObject();
    w.Key("ItemID");
    w.Int(l.ItemID);
    text("num_iid", l.num_iid);
    text("title", l.title);
    text("price", l.price);
    text("ItemTag", l.ItemTag);
    w.Key("IsimgAOk");
    w.Bool(l.IsimgAOk);
    w.Key("IsimgBOk");
    w.Bool(l.IsimgBOk);
    text("LoadTime", l.LoadTime);
    w.Key("ItemPictures");
    w.Int(l.ItemPictures);
    w.Key("PropPictures");
    w.Int(l.PropPictures);
    w.Key("DescPictures");
    w.Int(l.DescPictures);
    w.EndObject();
  }
  w.EndArray();
  std::cout << buffer.GetString() << std::endl;
}

void PrintTable(const std::vector<TItemLine>& lines) {
  std::cout << "数字ID\t宝贝名称\t宝贝价格\t用户标识\t商品图片\t属性图片\t宝贝图片数\t款式图片数"
               "\t详情图片数\n";
  for (const auto& l : lines)
    std::cout << l.num_iid << '\t' << l.title << '\t' << l.price << '\t' << l.ItemTag << '\t'
              << (l.IsimgAOk ? 1 : 0) << '\t' << (l.IsimgBOk ? 1 : 0) << '\t' << l.ItemPictures
              << '\t' << l.PropPictures << '\t' << l.DescPictures << '\n';
  std::cout << std::flush;
}

}  // namespace

static TCommandRegistrar registrar("items", [](CLI::App& app, TCliContext& ctx) {
  auto* items = app.add_subcommand("items", "Items stored in Data.db");
  items->require_subcommand(1);

  static std::string tag;
  static bool json = false;
  auto* list = items->add_subcommand(
      "list", "Every stored item with its picture flags and picture counts, oldest first");
  auto* tagOption = list->add_option("--tag", tag, "Only items stored with this tag");
  list->add_flag("--json", json, "One JSON document");
  list->callback([&ctx, tagOption] {
    if (!OpenDataOrFail(ctx)) return;
    std::vector<TItemLine> lines;
    if (!ReadItems(tag, tagOption->count() > 0, lines)) {
      ctx.ExitCode = kExitFailed;
      return;
    }
    json ? PrintJson(lines) : PrintTable(lines);
  });
});

}  // namespace vistrel::cli
