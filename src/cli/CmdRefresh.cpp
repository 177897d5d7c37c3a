/*
 * Registers refresh, which picks stored items by seller, tag or ids, queues them in a
 * TDownloadSession with the picture options, and runs the download with a console observer; the
 * exit status comes from DownloadSummary. Ids the store lacks are named one by one, and an empty
 * task list ends with a message before any download starts.
 */
#include <unistd.h>

#include <iostream>
#include <vector>

#include "cli/Commands.h"
#include "cli/DownloadConsole.h"
#include "core/UserDialogs.h"
#include "download/DownloadSession.h"

namespace vistrel::cli {
namespace {

struct TRefreshOptions {
  TStoredChoice Choice;
  // Two workers unless --threads says otherwise; capture_default_str shows this default in the
  // help.
  int Threads = 2;
  bool NoItemPictures = false;
  bool NoDescPictures = false;
};

void RunRefresh(const TRefreshOptions& o, TCliContext& ctx) {
  if (!OpenDataOrFail(ctx)) return;
  TInterruptGuard interrupt;
  TDownloadSession session;
  const bool live = isatty(STDOUT_FILENO) == 1;
  TConsoleDownload console(session, live, live && !ctx.Quiet);
  session.SetObserver(&console);
  // The flags are negations: both kinds of pictures are downloaded unless switched off.
  session.SetNewTaskOptions({"", !o.NoItemPictures, !o.NoDescPictures});
  // A negative count means the choice could not be added to the session.
  if (AddStoredChoice(o.Choice, session) < 0) {
    ctx.ExitCode = kExitFailed;
    return;
  }
  // Each listed id the session holds no item for gets a line, while the other ids are still
  // refreshed.
  for (const std::string& id : o.Choice.Ids)
    if (!session.GetItemOfNum_iid(id)) std::cerr << "宝贝 " << id << " 不在库中，不能刷新" << std::endl;
  if (session.Tasks().Count() == 0) {
    ShowMeg(1, "库中没有要刷新的宝贝！");
    ctx.ExitCode = kExitFailed;
    return;
  }
  // An interrupt that arrived during setup skips the download, but DownloadSummary still sets the
  // exit status.
  if (!Interrupted()) RunDownloadSession(session, o.Threads, console, ctx);
  ctx.ExitCode = DownloadSummary(session, false);
}

}  // namespace

static TCommandRegistrar registrar("refresh", [](CLI::App& app, TCliContext& ctx) {
  static TRefreshOptions o;
  auto* cmd = app.add_subcommand(
      "refresh",
      "Download stored items again; what changed (price, quantity, title, outer id, pictures, "
      "description, SKUs) goes into the history (see changes), and an item the marketplace no "
      "longer has is marked, never deleted");
  auto* choice = cmd->add_option_group("choice", "Which stored items");
  choice->add_option("--shop", o.Choice.Nick, "The items of this seller (the stored account name)");
  choice->add_option("--tag", o.Choice.Tag, "The items of one tag");
  choice->add_option("--ids", o.Choice.Ids, "These items (numeric ids)");
  choice->require_option(1);
  cmd->add_option("--threads", o.Threads, "Workers downloading at once")
      ->check(CLI::Range(1, 5))
      ->capture_default_str();
  cmd->add_flag("--no-item-pictures", o.NoItemPictures,
                "Do not download the main and property pictures (their set is then not compared)");
  cmd->add_flag("--no-desc-pictures", o.NoDescPictures,
                "Do not download the pictures of the descriptions");
  cmd->callback([&ctx] {
    if (!ctx.Start()) {
      ctx.ExitCode = kExitFailed;
      return;
    }
    RunRefresh(o, ctx);
  });
});

}  // namespace vistrel::cli
