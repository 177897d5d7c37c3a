/*
 * Adds the "crawl" command, which prints the item links it finds without downloading anything. A
 * URL argument reads one page. --shop reads that seller's search pages through TDownloadSession,
 * from --from to --to, optionally narrowed by --keyword. The callback runs Start, then picks shop
 * mode over page mode; --shop and a URL exclude each other. Results print as ItemID and text per
 * line, or as one compact JSON array.
 */
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <iostream>

#include "cli/Commands.h"
#include "core/CommonFuncs.h"
#include "core/UserDialogs.h"
#include "download/DownloadSession.h"
#include "web/ItemWeb.h"

namespace vistrel::cli {
namespace {

// The page range defaults to 1 through 9999, so without --to every page is read until the shop
// search stops on its own.
struct TCrawlOptions {
  std::string Url;
  std::string Nick;
  std::string Keyword;
  int From = 1;
  int To = 9999;
  bool Json = false;
};

void PrintItems(const tItemUrlList& items, bool json) {
  if (!json) {
    // Without --json, each item is one tab-separated line.
    for (const auto& item : items.Items()) std::cout << item.ItemID << '\t' << item.Text << '\n';
    std::cout << std::flush;
    return;
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartArray();
  for (const auto& item : items.Items()) {
    w.StartObject();
    w.Key("ItemID");
    w.String(item.ItemID.c_str(), static_cast<rapidjson::SizeType>(item.ItemID.size()));
    w.Key("Text");
    w.String(item.Text.c_str(), static_cast<rapidjson::SizeType>(item.Text.size()));
    w.EndObject();
  }
  w.EndArray();
  std::cout << buffer.GetString() << std::endl;
}

// One page: an item page address names its item; any other page is searched for item links.
void CrawlPage(const TCrawlOptions& o, TCliContext& ctx) {
  // The address is trimmed first, so an input of only spaces counts as empty.
  std::string url = TrimStr(o.Url);
  if (url.empty()) {
    ShowMeg(1, "请输入搜索网址！");
    ctx.ExitCode = kExitUsage;
    return;
  }
  if (!TItemWeb::IsWebAddress(url)) {
    ShowMeg(1, "请输入正确的搜索网址！");
    ctx.ExitCode = kExitUsage;
    return;
  }
  tItemUrlList items;
  std::string error;
  // A negative count means the page could not be read. Zero means it was read but held no item
  // links.
  const int found = TDownloadSession::ItemsOfPage(url, items, &error);
  if (found < 0) {
    std::cerr << "vistrel-cli: cannot read " << url << ": " << error << std::endl;
    ctx.ExitCode = kExitFailed;
    return;
  }
  // Finding nothing only shows a message. The list is still printed, as nothing or "[]", and the
  // status stays success.
  if (found == 0) ShowMeg(1, "未搜索到宝贝连接！");
  PrintItems(items, o.Json);
}

// A shop's search pages from --from on, until a page adds no new item or --to is passed.
void CrawlShop(const TCrawlOptions& o, TCliContext& ctx) {
  // Checked before anything is opened. For example, --from 5 --to 3 sets the usage status.
  if (o.To < o.From) {
    ShowMeg(1, "请设置正确的页码范围！");
    ctx.ExitCode = kExitUsage;
    return;
  }
  std::string nick = TrimStr(o.Nick);
  if (nick.empty()) {
    ShowMeg(1, "请输入店铺帐号！");
    ctx.ExitCode = kExitUsage;
    return;
  }
  // Only shop mode opens the data store. Page mode needs no more than Start.
  if (!OpenDataOrFail(ctx)) return;
  tItemUrlList items;
  std::string error;
  if (!TDownloadSession::ItemsOfShop({nick, o.Keyword, o.From, o.To}, items, nullptr, &error)) {
    ShowMeg(1, error);
    ctx.ExitCode = kExitFailed;
    return;
  }
  PrintItems(items, o.Json);
}

}  // namespace

static TCommandRegistrar registrar("crawl", [](CLI::App& app, TCliContext& ctx) {
  // Static for the same reason as the other commands: CLI11 writes to these members after this
  // lambda returns.
  static TCrawlOptions o;
  auto* crawl = app.add_subcommand(
      "crawl", "Print the items linked from a page, or from a shop's search pages (--shop)");
  auto* url = crawl->add_option("URL", o.Url, "A page address (http:// or https://)");
  auto* shop = crawl->add_option("--shop", o.Nick, "Read the search pages of this seller's shop");
  // Passing a URL together with --shop is rejected by the parser before the callback runs.
  shop->excludes(url);
  crawl->add_option("--keyword", o.Keyword, "Search words for the shop's pages")->needs(shop);
  // --keyword, --from and --to all need --shop, and both page numbers must be at least 1.
  crawl->add_option("--from", o.From, "First shop page")
      ->needs(shop)
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  crawl->add_option("--to", o.To, "Last shop page")
      ->needs(shop)
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  crawl->add_flag("--json", o.Json, "Print one JSON array of {ItemID, Text}");
  crawl->callback([&ctx, url, shop] {
    if (!ctx.Start()) {
      ctx.ExitCode = kExitFailed;
    } else if (shop->count()) {
      CrawlShop(o, ctx);
    } else if (url->count()) {
      CrawlPage(o, ctx);
    } else {
      std::cerr << "vistrel-cli: crawl needs a URL or --shop NICK" << std::endl;
      ctx.ExitCode = kExitUsage;
    }
  });
});

}  // namespace vistrel::cli
