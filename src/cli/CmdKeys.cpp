#include <termios.h>
#include <unistd.h>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <iostream>

#include "api/AppKeyTable.h"
#include "cli/Commands.h"
#include "core/CommonFuncs.h"
#include "core/UserDialogs.h"

namespace vistrel::cli {
namespace {

// The secret from a terminal without echo, or the first line of a pipe. It is never printed.
std::string ReadSecret() {
  std::string secret;
  if (isatty(STDIN_FILENO)) {
    std::cerr << "接口密钥：" << std::flush;
    termios saved{};
    bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::getline(std::cin, secret);
    if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << std::endl;
  } else {
    std::getline(std::cin, secret);
  }
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  return secret;
}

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

bool HasKey(TCliContext& ctx, const std::string& appkey) {
  std::vector<TAppKeyRow> rows;
  if (!ListAppKeys(*dmData, rows)) {
    ctx.ExitCode = kExitFailed;
    return false;
  }
  for (const auto& r : rows)
    if (r.appkey == appkey) return true;
  std::cerr << "vistrel-cli: there is no key " << appkey << std::endl;
  ctx.ExitCode = kExitFailed;
  return false;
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
    // No secret is asked for a key without an identifier.
    if (TrimStr(appkey).empty()) {
      if (ctx.Start()) ShowMeg(1, CheckAppKeyInput(appkey, {}));
      ctx.ExitCode = kExitUsage;
      return;
    }
    if (!OpenDataOrFail(ctx)) return;
    std::string secret = ReadSecret();
    std::string error;
    if (std::string warning = CheckAppKeyInput(appkey, secret); !warning.empty()) {
      ShowMeg(1, warning);
      ctx.ExitCode = kExitUsage;
    } else if (!AddAppKey(*dmData, appkey, nick, secret, priority, &error)) {
      std::cerr << "vistrel-cli: cannot add the key: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
    }
    secret.assign(secret.size(), '\0');
  });

  static std::string deleteKey;
  auto* del = keys->add_subcommand("delete", "Delete a key (asks first; --yes answers)");
  del->add_option("APPKEY", deleteKey, "The key's identifier")->required();
  del->callback([&ctx] {
    if (!OpenDataOrFail(ctx) || !HasKey(ctx, deleteKey)) return;
    if (!AskMeg("是否确定删除？")) {
      ctx.ExitCode = kExitFailed;
      return;
    }
    if (DeleteAppKey(*dmData, deleteKey) < 0) {
      std::cerr << "vistrel-cli: cannot delete the key" << std::endl;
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
