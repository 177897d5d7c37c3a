/*
 * Keeps the command registrations in a map ordered by name, filled by static registrar objects,
 * and RegisterAllCommands adds every command to the app in that order. A second registration under
 * the same name replaces the first. OpenDataOrFail turns a failed store open into the failure exit
 * status.
 */
#include "cli/Commands.h"

#include <map>
#include <string>

namespace vistrel::cli {
namespace {

std::map<std::string, TRegisterCommands>& Registry() {
  // A function-local static, so the map exists before any registrar in another file uses it,
  // whatever order static objects are initialized in.
  static std::map<std::string, TRegisterCommands> registry;
  return registry;
}

}  // namespace

TCommandRegistrar::TCommandRegistrar(const char* name, TRegisterCommands registerCommands) {
  Registry()[name] = std::move(registerCommands);
}

void RegisterAllCommands(CLI::App& app, TCliContext& ctx) {
  for (auto& [name, reg] : Registry()) reg(app, ctx);
}

bool OpenDataOrFail(TCliContext& ctx) {
  if (ctx.OpenData()) return true;
  ctx.ExitCode = kExitFailed;
  return false;
}

}  // namespace vistrel::cli
