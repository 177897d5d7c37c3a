#pragma once
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace vistrel::cli {

// Each file of commands adds its subcommands to the program.
void RegisterVersionCommand(CLI::App& app, TCliContext& ctx);
void RegisterSettingsCommands(CLI::App& app, TCliContext& ctx);

}  // namespace vistrel::cli
