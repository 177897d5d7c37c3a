/*
 * Registers the "shop" command. It rejects a blank account name before touching the data store,
 * then looks the shop up with QueryShop and prints the result as JSON, or sets the failure status
 * when nothing comes back.
 */
#include <iostream>

#include "api/RecordJson.h"
#include "api/ShopQuery.h"
#include "cli/Commands.h"
#include "core/CommonFuncs.h"
#include "core/MyComm.h"

namespace vistrel::cli {

static TCommandRegistrar registrar("shop", [](CLI::App& app, TCliContext& ctx) {
  static std::string nick;
  auto* shop = app.add_subcommand("shop", "Look up a shop by its seller's account name");
  shop->add_option("NICK", nick, "The seller's account name")->required();
  shop->callback([&ctx] {
    // A name made only of whitespace counts as empty and gives the usage status rather than a
    // failed lookup.
    if (TrimStr(nick).empty()) {
      std::cerr << "vistrel-cli: NICK is empty" << std::endl;
      ctx.ExitCode = kExitUsage;
      return;
    }
    if (!OpenDataOrFail(ctx)) return;
    // The MaxReGetAppKeyCount setting from the store is passed as QueryShop's second argument.
    std::unique_ptr<tShop> found = QueryShop(nick, MyComm->MaxReGetAppKeyCount());
    if (!found) {
      std::cerr << "vistrel-cli: shop of " << nick
                << " not found (no usable key, no reply, or the platform knows no such shop)"
                << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    std::cout << ShopToJson(*found) << std::endl;
  });
});

}  // namespace vistrel::cli
