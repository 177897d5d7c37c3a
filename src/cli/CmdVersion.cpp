/*
 * Registers "version", which prints the program name with GetFileVer's version and sets the
 * success status without opening the data store.
 */
#include <iostream>

#include "cli/Commands.h"
#include "core/CommonFuncs.h"

namespace vistrel::cli {

static TCommandRegistrar registrar("version", [](CLI::App& app, TCliContext& ctx) {
  app.add_subcommand("version", "Print the program's version")->callback([&ctx] {
    std::cout << "vistrel " << GetFileVer() << std::endl;
    ctx.ExitCode = kExitOk;
  });
});

}  // namespace vistrel::cli
