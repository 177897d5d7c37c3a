/*
 * Registers keys with four subcommands over the API key rows of Data.db: list prints them as a
 * table or JSON, add checks the identifier and duplicates before reading the secret, delete
 * resolves exactly one row by identifier or apiId and asks before removing it, and reset clears
 * the counters. Each subcommand opens the data first through OpenDataOrFail and sets a failing
 * exit status on any error. The secret is read only inside add and its bytes are overwritten with
 * NULs once the attempt ends.
 */
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <iostream>

#include "api/AppKeyTable.h"
#include "cli/Commands.h"
#include "cli/ConsoleUi.h"
#include "core/CommonFuncs.h"
#include "core/UserDialogs.h"

namespace vistrel::cli {
namespace {

// Only the fields written below appear in the document, and no secret is among them.
void PrintKeysJson(const std::vector<TAppKeyRow>& rows) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  w.StartArray();
  for (const auto& r : rows) {
    w.StartObject();
    w.Key("apiId");
    w.Int(r.apiId);
    w.Key("appkey");
    w.String(r.appkey.c_str());
    w.Key("nick");
    w.String(r.nick.c_str());
    w.Key("Priority");
    w.Int(r.Priority);
    w.Key("IsOk");
    w.Bool(r.IsOk);
    w.Key("LastDate");
    w.String(r.LastDate.c_str());
    w.Key("UseCount");
    w.Int(r.UseCount);
    w.Key("ErrCount");
    w.Int(r.ErrCount);
    w.EndObject();
  }
  w.EndArray();
  std::cout << buffer.GetString() << std::endl;
}

void PrintKeysTable(const std::vector<TAppKeyRow>& rows) {
  std::cout << "接口ID(AppKey)\t旺旺帐号\t优先级\t可用状态\t最后使用日期\t使用次数\t出错总次数\n";
  for (const auto& r : rows)
    std::cout << r.appkey << '\t' << r.nick << '\t' << r.Priority << '\t' << (r.IsOk ? 1 : 0)
              << '\t' << r.LastDate << '\t' << r.UseCount << '\t' << r.ErrCount << '\n';
  std::cout << std::flush;
}

// The row a delete means: the one of `apiId` when given (> 0), else the only row of `appkey`.
// 0, with the exit status set, when there is none or the identifier stands in several rows.
int32_t KeyToDelete(TCliContext& ctx, const std::string& appkey, int32_t apiId) {
  std::vector<TAppKeyRow> rows;
  if (!ListAppKeys(*dmData, rows)) {
    std::cerr << "vistrel-cli: cannot read the keys" << std::endl;
    ctx.ExitCode = kExitFailed;
    return 0;
  }
  std::vector<int32_t> found;
  for (const auto& r : rows)
    if (apiId > 0 ? r.apiId == apiId : r.appkey == TrimStr(appkey)) found.push_back(r.apiId);
  if (found.size() == 1) return found[0];
  // Set before both error paths, because the caller sees only the 0 and returns without setting a
  // status itself.
  ctx.ExitCode = kExitFailed;
  if (found.empty()) {
    std::cerr << "vistrel-cli: "
              << (apiId > 0 ? "没有编号为 " + std::to_string(apiId) + " 的接口"
                            : "没有接口ID为 " + appkey + " 的接口")
              << std::endl;
    return 0;
  }
  std::string ids;
  // Joins the ids with the enumeration comma, e.g. 3、9.
  for (int32_t id : found) ids += (ids.empty() ? "" : "、") + std::to_string(id);
  std::cerr << "vistrel-cli: 接口ID " << appkey << " 有 " << found.size() << " 行（编号 " << ids
            << "），请用 keys delete --id 编号 指定要删除的一行（编号见 keys list --json 的 apiId）"
            << std::endl;
  return 0;
}

}  // namespace

static TCommandRegistrar registrar("keys", [](CLI::App& app, TCliContext& ctx) {
  auto* keys = app.add_subcommand("keys", "Manage the API keys of Data.db");
  keys->require_subcommand(1);

  static bool json = false;
  auto* list = keys->add_subcommand("list", "Print every key with its counters (never its secret)");
  list->add_flag("--json", json, "One JSON document");
  list->callback([&ctx] {
    if (!OpenDataOrFail(ctx)) return;
    std::vector<TAppKeyRow> rows;
    if (!ListAppKeys(*dmData, rows)) {
      std::cerr << "vistrel-cli: cannot read the keys" << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    json ? PrintKeysJson(rows) : PrintKeysTable(rows);
  });

  static std::string appkey, nick;
  static int priority = 0;
  auto* add = keys->add_subcommand(
      "add", "Add a key; its secret is read from the terminal (not shown) or standard input");
  add->add_option("--appkey", appkey, "The key's identifier (AppKey)");
  add->add_option("--nick", nick, "Account name of the key's owner");
  add->add_option("--priority", priority, "Keys of higher priority are used first (0 to 100)")
      ->check(CLI::Range(0, 100));
  add->callback([&ctx] {
    // No secret is asked for a key that cannot be added.
    if (TrimStr(appkey).empty() || !IsAppKeyForm(appkey)) {
      if (ctx.Start()) ShowMeg(1, CheckAppKeyInput(appkey, "-"));
      ctx.ExitCode = kExitUsage;
      return;
    }
    if (!OpenDataOrFail(ctx)) return;
    // A key that is already stored refuses the add before any secret is asked for.
    if (std::string taken = AppKeyTakenWarning(*dmData, appkey); !taken.empty()) {
      ShowMeg(1, taken);
      ctx.ExitCode = kExitFailed;
      return;
    }
    std::string secret = ReadHidden("接口密钥：");
    std::string error;
    // Now checked with the real secret, whereas the earlier call passed a dash in its place to
    // test only the identifier.
    if (std::string warning = CheckAppKeyInput(appkey, secret); !warning.empty()) {
      ShowMeg(1, warning);
      ctx.ExitCode = kExitUsage;
    } else if (!AddAppKey(*dmData, appkey, nick, secret, priority, &error)) {
      std::cerr << "vistrel-cli: cannot add the key: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
    }
    // Reached on every path after the secret was read, so its bytes are overwritten before the
    // string is freed.
    secret.assign(secret.size(), '\0');
  });

  static std::string deleteKey;
  static int32_t deleteId = 0;
  auto* del = keys->add_subcommand(
      "delete",
      "Delete one key by its identifier, or by its row's apiId (asks first; --yes answers)");
  auto* byKey = del->add_option("APPKEY", deleteKey, "The key's identifier");
  auto* byId = del->add_option("--id", deleteId, "The row's apiId, as keys list --json shows it")
                   ->check(CLI::PositiveNumber);
  // A key identifier and --id cannot both be given, and require_option(1) asks for one of them.
  byKey->excludes(byId);
  del->require_option(1);
  del->callback([&ctx] {
    if (!OpenDataOrFail(ctx)) return;
    const int32_t apiId = KeyToDelete(ctx, deleteKey, deleteId);
    // KeyToDelete has already printed the reason and set the exit status when it returns 0.
    if (apiId == 0) return;
    // Declining at the prompt counts as failure, so a script can tell that nothing was deleted.
    if (!AskMeg("是否确定删除？")) {
      ctx.ExitCode = kExitFailed;
      return;
    }
    std::string error;
    if (!DeleteAppKey(*dmData, apiId, &error)) {
      std::cerr << "vistrel-cli: cannot delete the key: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
    }
  });

  keys->add_subcommand("reset", "Make every key usable with no uses and no errors")
      ->callback([&ctx] {
        if (!OpenDataOrFail(ctx)) return;
        if (!ResetAppKeyCounters(*dmData)) {
          std::cerr << "vistrel-cli: cannot reset the keys" << std::endl;
          ctx.ExitCode = kExitFailed;
        }
      });
});

}  // namespace vistrel::cli
