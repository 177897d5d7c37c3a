/*
 * Builds the command line: global options, exactly one subcommand registered by
 * RegisterAllCommands, then parsing, which also runs the chosen command and turns each kind of
 * failure into an exit status.
 */
#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/CliContext.h"
#include "cli/Commands.h"
#include "core/CommonFuncs.h"

using namespace vistrel::cli;

int main(int argc, char** argv) {
  TCliContext ctx;
  CLI::App app{"Vistrel: copy marketplace items into a local store and export upload packages"};
  app.add_option("--home", ctx.HomeOption, "Home folder (vistrel.conf, Filer.dat, picture folders)");
  app.add_option("--data", ctx.DataOption,
                 "Folder of Data.db (default: the current folder; for an installed copy "
                 "~/.local/share/vistrel unless the current folder holds a Data.db)");
  app.set_version_flag("--version", "vistrel " + vistrel::GetFileVer());
  app.add_flag("--yes", ctx.AssumeYes, "Answer Yes to every question");
  app.add_flag("--quiet", ctx.Quiet, "Do not print log lines");
  app.require_subcommand(1);

  RegisterAllCommands(app, ctx);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --help-all, --version
    return app.exit(e);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();
  } catch (const CLI::ParseError& e) {
    // app.exit prints the parse error and its hint; its own code is replaced by kExitUsage.
    app.exit(e);
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "vistrel-cli: " << e.what() << std::endl;
    return kExitFailed;
  }
  // Otherwise the status is whatever ctx.ExitCode holds once parsing and the command have
  // finished.
  return ctx.ExitCode;
}
