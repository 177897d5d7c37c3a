#pragma once
#include <CLI/CLI.hpp>

#include <functional>

#include "cli/CliContext.h"

namespace vistrel::cli {

using TRegisterCommands = std::function<void(CLI::App& app, TCliContext& ctx)>;

// Each file of commands registers itself with one static object:
//   static TCommandRegistrar reg("settings", [](CLI::App& app, TCliContext& ctx) { ... });
// Commands are added to the program in the order of their names.
class TCommandRegistrar {
 public:
  TCommandRegistrar(const char* name, TRegisterCommands registerCommands);
};

void RegisterAllCommands(CLI::App& app, TCliContext& ctx);

// Opens the data module for a command; sets the failure exit status when it cannot.
bool OpenDataOrFail(TCliContext& ctx);

}  // namespace vistrel::cli
