/*
 * Adds the "download" command, which downloads items and their pictures into the store.
 * RunDownload checks the shop options and opens the data store. It then creates a TDownloadSession
 * with a console observer and fills it in a fixed order: tasks from a --tasks file, then items
 * named or linked from pages, then a shop's items when --shop is given. The session runs only if
 * it holds tasks and no interrupt has arrived. The exit status then comes from DownloadSummary,
 * which also weighs whether any page failed to load.
 */
#include <unistd.h>

#include <iostream>
#include <vector>

#include "cli/Commands.h"
#include "cli/DownloadConsole.h"
#include "core/CommonFuncs.h"
#include "core/UserDialogs.h"
#include "download/DownloadSession.h"
#include "web/ItemWeb.h"

namespace vistrel::cli {
namespace {

// Page range defaults match crawl. Two workers run by default.
struct TDownloadOptions {
  std::vector<std::string> Inputs;
  std::string TasksFile;
  std::string Nick;
  std::string Keyword;
  int From = 1;
  int To = 9999;
  int Threads = 2;
  std::string Tag;
  bool NoItemPictures = false;
  bool NoDescPictures = false;
  bool OnlyNew = false;
  bool NoPipeline = false;
};

// Items named and those pages link to; false (exit status set) on a usage error. A page that
// cannot be read is reported and sets `pagesFailed`.
bool AddInputs(const TDownloadOptions& o, tItemUrlList& found, bool& pagesFailed,
               TCliContext& ctx) {
  // Inputs are trimmed. Each one is an item id, which is added with the placeholder title "未知", or
  // a web address, which is read as a page.
  for (const std::string& raw : o.Inputs) {
    std::string input = TrimStr(raw);
    if (TItemWeb::IsItemId(input)) {
      found.MyAdd({input, "未知"});
      continue;
    }
    if (!TItemWeb::IsWebAddress(input)) {
      std::cerr << "vistrel-cli: not an item identifier or an http:// address: " << input
                << std::endl;
      ctx.ExitCode = kExitUsage;
      // The first input that is neither an id nor an address ends the whole command with the usage
      // status, and items gathered so far are dropped.
      return false;
    }
    tItemUrlList items;
    std::string error;
    const int count = TDownloadSession::ItemsOfPage(input, items, &error);
    // An unreadable page does not stop the other inputs. It is remembered so the final status can
    // report it.
    if (count < 0) {
      std::cerr << "vistrel-cli: cannot read " << input << ": " << error << std::endl;
      pagesFailed = true;
    } else if (count == 0) {
      ShowMeg(1, "未搜索到宝贝连接！");
    }
    for (const tItemUrl& item : items.Items()) found.MyAdd(item);
  }
  return true;
}

// Tasks of a task-list file with their saved values; the failed ones wait again, since the
// command line has no other way to download them again. False when the file cannot be read.
bool AddTaskList(const TDownloadOptions& o, TDownloadSession& session) {
  std::vector<TSavedTask> saved;
  std::string error;
  if (!ReadTaskList(o.TasksFile, saved, &error)) {
    std::cerr << "vistrel-cli: " << o.TasksFile << "：" << error << std::endl;
    return false;
  }
  // The saved tasks are added first, then every task in the failed state is queued again.
  session.AddSavedTasks(saved);
  session.ReDownload(session.TasksOf(tItemCls::kFailed));
  return true;
}

// Tasks for the found items: all of them, or with --only-new those not in the store, with a
// line of how many were which. False when the store cannot be read.
bool AddFound(const TDownloadOptions& o, const tItemUrlList& found, TDownloadSession& session) {
  // Without --only-new, every found item becomes a task, including ones already in the store.
  if (!o.OnlyNew) {
    session.AddItems(found);
    return true;
  }
  TNewItemCounts counts;
  return AddOnlyNewItems(found, session, counts);
}

void RunDownload(const TDownloadOptions& o, bool byShop, TCliContext& ctx) {
  // The shop checks run before the store is opened, so a bad range or empty nick fails fast with
  // the usage status.
  if (byShop && o.To < o.From) {
    ShowMeg(1, "请设置正确的页码范围！");
    ctx.ExitCode = kExitUsage;
    return;
  }
  if (byShop && TrimStr(o.Nick).empty()) {
    ShowMeg(1, "请输入店铺帐号！");
    ctx.ExitCode = kExitUsage;
    return;
  }
  if (!OpenDataOrFail(ctx)) return;
  TInterruptGuard interrupt;
  TDownloadSession session;
  // When stdout is not a terminal, the console's second and third arguments are both false. The
  // third is also false under --quiet.
  const bool live = isatty(STDOUT_FILENO) == 1;
  TConsoleDownload console(session, live, live && !ctx.Quiet);
  session.SetObserver(&console);
  session.SetPipeline(!o.NoPipeline);
  session.SetNewTaskOptions(
      {o.Tag.empty() ? TDownloadSession::TodayTag() : o.Tag, !o.NoItemPictures, !o.NoDescPictures});
  // Without a readable task list the command stops before reading any input.
  if (!o.TasksFile.empty() && !AddTaskList(o, session)) {
    ctx.ExitCode = kExitFailed;
    return;
  }
  bool pagesFailed = false;
  tItemUrlList found;
  if (!AddInputs(o, found, pagesFailed, ctx)) return;
  // Shop items are added to the same found list after the named inputs. A failure at either step
  // sets the failure status.
  if ((byShop && !CollectShopItems({o.Nick, o.Keyword, o.From, o.To}, found)) ||
      !AddFound(o, found, session)) {
    ctx.ExitCode = kExitFailed;
    return;
  }
  if (session.Tasks().Count() == 0) {
    // Nothing new is not a failure: the store already holds the shop.
    if (o.OnlyNew && !pagesFailed) return;
    ShowMeg(1, "请先添加任务！");
    ctx.ExitCode = kExitFailed;
    return;
  }
  // An interrupt that came while tasks were being gathered skips the run, but the summary below
  // still sets the exit status.
  if (!Interrupted()) RunDownloadSession(session, o.Threads, console, ctx);
  ctx.ExitCode = DownloadSummary(session, pagesFailed);
}

}  // namespace

static TCommandRegistrar registrar("download", [](CLI::App& app, TCliContext& ctx) {
  // Static because CLI11 writes the parsed values into these members after this lambda has
  // returned.
  static TDownloadOptions o;
  auto* download = app.add_subcommand(
      "download", "Download items with their pictures into Data.db and the picture folders");
  download->add_option("ITEMS", o.Inputs,
                       "Item identifiers, item page addresses, or pages whose item links are "
                       "downloaded");
  auto* tasks = download->add_option(
      "--tasks", o.TasksFile,
      "Also download the tasks of a task list saved by the download window (JSON)");
  auto* shop =
      download->add_option("--shop", o.Nick, "Also download the items of this seller's shop");
  download->add_option("--keyword", o.Keyword, "Search words for the shop's pages")->needs(shop);
  download->add_option("--from", o.From, "First shop page")
      ->needs(shop)
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  download->add_option("--to", o.To, "Last shop page")
      ->needs(shop)
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  // The worker count is limited to 1 through 5, and the default of 2 appears in the help text.
  download->add_option("--threads", o.Threads, "Workers downloading at once")
      ->check(CLI::Range(1, 5))
      ->capture_default_str();
  download->add_option("--tag", o.Tag, "Tag stored with the items (default: today, yyyymmdd)");
  download->add_flag("--no-item-pictures", o.NoItemPictures,
                     "Do not download the main and property pictures");
  download->add_flag("--no-desc-pictures", o.NoDescPictures,
                     "Do not download the pictures of the descriptions");
  download->add_flag("--only-new", o.OnlyNew,
                     "Only items not in the store yet; says how many were found, stored and new");
  download->add_flag("--no-pipeline", o.NoPipeline,
                     "Each worker takes one item after another instead of sending the next "
                     "item's call and pictures while the current item's pictures come in");
  download->callback([&ctx, shop, tasks] {
    if (!ctx.Start()) {
      ctx.ExitCode = kExitFailed;
    } else if (o.Inputs.empty() && !shop->count() && !tasks->count()) {
      std::cerr << "vistrel-cli: download needs items, --tasks FILE or --shop NICK" << std::endl;
      ctx.ExitCode = kExitUsage;
    } else {
      RunDownload(o, shop->count() > 0, ctx);
    }
  });
});

}  // namespace vistrel::cli
