/*
 * Registers the "settings" command with three subcommands, each of which opens the data store
 * first. "list" prints the settings in force through MyComm, "get" prints one stored key, and
 * "set" stores one key. The "get" and "set" subcommands share one static KEY target, which CLI11
 * fills only for the subcommand being parsed.
 */
#include <iostream>

#include "cli/Commands.h"
#include "core/MyComm.h"

namespace vistrel::cli {
namespace {

// The settings of tSetSys with the values in force (defaults where no row holds one).
void PrintSettings() {
  std::cout << "ImageItemPath=" << MyComm->ImageItemPath() << '\n'
            << "ImageDescPath=" << MyComm->ImageDescPath() << '\n'
            << "AppKeyGetMaxErr=" << MyComm->AppKeyGetMaxErr() << '\n'
            << "MaxReGetAppKeyCount=" << MyComm->MaxReGetAppKeyCount() << '\n'
            << "ReGetDescDiff=" << MyComm->ReGetDescDiff() << std::endl;
}

}  // namespace

static TCommandRegistrar registrar("settings", [](CLI::App& app, TCliContext& ctx) {
  auto* settings = app.add_subcommand("settings", "Read and change the settings of Data.db");
  // Exactly one of list, get or set must follow, so "settings" on its own is a usage error raised
  // by CLI11.
  settings->require_subcommand(1);

  settings->add_subcommand("list", "Print every setting in force")->callback([&ctx] {
    if (!OpenDataOrFail(ctx)) return;
    PrintSettings();
  });

  // Option targets outlive this function: CLI11 writes them during parsing.
  static std::string key, value;
  auto* get = settings->add_subcommand("get", "Print one stored setting");
  get->add_option("KEY", key, "Setting name")->required();
  get->callback([&ctx] {
    if (!OpenDataOrFail(ctx)) return;
    // An absent key prints the empty default passed here, so a missing key and an empty value look
    // the same.
    std::cout << MyComm->GetKey(key, "") << std::endl;
  });

  auto* set = settings->add_subcommand("set", "Store one setting");
  set->add_option("KEY", key, "Setting name")->required();
  set->add_option("VALUE", value, "New value")->required();
  set->callback([&ctx] {
    if (!OpenDataOrFail(ctx)) return;
    // Only a failed store produces output, on standard error with the failure exit status; a
    // successful store prints nothing.
    if (!MyComm->SetKey(key, value)) {
      std::cerr << "vistrel-cli: cannot store " << key << std::endl;
      ctx.ExitCode = kExitFailed;
    }
  });
});

}  // namespace vistrel::cli
