/*
 * Registers items list, which reads the stored items through TItemStore, optionally limited to one
 * tag, and prints them either as a tab-separated table under a header line or as one
 * pretty-printed JSON array with one object per item. Both printers take the same vector in the
 * order ListItems returns it.
 */
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <iostream>
#include <vector>

#include "cli/Commands.h"
#include "core/dmData.h"
#include "store/ItemStore.h"

namespace vistrel::cli {
namespace {

void PrintJson(const std::vector<TStoredItem>& lines) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  // The length is passed along so a value holding a NUL byte is written whole rather than cut at
  // the first NUL.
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

void PrintTable(const std::vector<TStoredItem>& lines) {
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
  // Static because CLI11 writes these targets during parsing, after this registration lambda has
  // returned.
  static bool json = false;
  auto* list = items->add_subcommand(
      "list", "Every stored item with its picture flags and picture counts, oldest first");
  auto* tagOption = list->add_option("--tag", tag, "Only items stored with this tag");
  list->add_flag("--json", json, "One JSON document");
  // The option pointer is captured so the callback can ask CLI11 whether --tag was given at all.
  list->callback([&ctx, tagOption] {
    if (!OpenDataOrFail(ctx)) return;
    std::vector<TStoredItem> lines;
    std::string error;
    // The test is whether --tag appeared, not whether tag has text, so --tag "" still filters on
    // the empty tag.
    if (!TItemStore(*dmData).ListItems(
            tagOption->count() > 0 ? std::optional<std::string>(tag) : std::nullopt, lines,
            &error)) {
      std::cerr << "vistrel-cli: cannot read the items: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    json ? PrintJson(lines) : PrintTable(lines);
  });
});

}  // namespace vistrel::cli
