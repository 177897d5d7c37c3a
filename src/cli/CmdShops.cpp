/*
 * Registers "shops" with add, list and remove for the seller's own shops. "add" looks up the
 * secret of the chosen API key, reads a pasted session or callback address without echo, turns it
 * into a session and expiry, and hands these with a platform built for that key to AuthorizeShop.
 * Each secret string is overwritten with zero bytes as soon as it is no longer needed. "list"
 * prints the stored shops as a tab table or as JSON, judging expiry against one clock reading, and
 * "remove" asks before deleting.
 */
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <iostream>

#include "cli/Commands.h"
#include "cli/ConsoleUi.h"
#include "core/CommonFuncs.h"
#include "core/InstallConfig.h"
#include "core/UserDialogs.h"
#include "publish/ShopAuth.h"
#include "store/OwnShops.h"

namespace vistrel::cli {
namespace {

// Writes one pretty-printed JSON array with an object per shop; "expired" is computed from `now`
// rather than stored, and no session is written.
void PrintShopsJson(const std::vector<TOwnShop>& shops, const std::string& now) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  w.StartArray();
  for (const auto& s : shops) {
    w.StartObject();
    w.Key("nick");
    w.String(s.nick.c_str());
    w.Key("user_id");
    w.String(s.user_id.c_str());
    w.Key("appkey");
    w.String(s.appkey.c_str());
    w.Key("expires");
    w.String(s.expires.c_str());
    w.Key("expired");
    w.Bool(ShopSessionExpired(s, now));
    w.Key("added");
    w.String(s.added.c_str());
    w.EndObject();
  }
  w.EndArray();
  std::cout << buffer.GetString() << std::endl;
}

void PrintShopsTable(const std::vector<TOwnShop>& shops, const std::string& now) {
  // Tab-separated header: shop, API key, authorization expiry and time added.
  std::cout << "店铺\t接口ID(AppKey)\t授权到期\t添加时间\n";
  for (const auto& s : shops)
    std::cout << s.nick << '\t' << s.appkey << '\t'
              << (s.expires.empty() ? std::string("未知") : s.expires)
              << (ShopSessionExpired(s, now) ? " 已过期" : "") << '\t' << s.added << '\n';
  std::cout << std::flush;
}

}  // namespace

static TCommandRegistrar registrar("shops", [](CLI::App& app, TCliContext& ctx) {
  auto* shops = app.add_subcommand("shops", "The seller's own shops that items are published into");
  shops->require_subcommand(1);

  // Static, so the targets that CLI11 writes during parsing outlive the registration lambda.
  static std::string appkey, expires, reauthorize;
  auto* add = shops->add_subcommand(
      "add",
      "Authorize an own shop: its session, or the whole address the authorization page sent you "
      "back to (checked, and giving the expiry), is read from the terminal (not shown) or "
      "standard input; the platform tells whose shop it is");
  add->add_option("--appkey", appkey, "The API key the session was given for (in keys list)")
      ->required();
  add->add_option("--expires", expires, "When the session expires, \"yyyy-MM-dd HH:mm:ss\"");
  add->add_option("--shop", reauthorize,
                  "Re-authorize this stored shop: a session of another shop is refused");
  add->callback([&ctx] {
    if (!OpenDataOrFail(ctx)) return;
    std::string error;
    std::string secret;
    // If the key's secret cannot be found, the command stops here, before anything is read from
    // the terminal.
    if (!AppKeySecretOf(*dmData, appkey, secret, &error)) {
      std::cerr << "vistrel-cli: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    std::string pasted = ReadHidden("店铺授权码（session），或授权后转到的整个网址：");
    std::string session, pageNick;
    // `expires` starts with the --expires value and is passed on by reference; per the option's
    // help, a pasted address supplies the expiry. `pageNick` carries what the page reported on to
    // AuthorizeShop.
    const bool read = SessionFromPasted(pasted, InstallConfig().AuthCallbackUrl(), appkey, secret,
                                        session, expires, &error, &pageNick);
    // The pasted text and the secret are zeroed whether or not reading succeeded, before the early
    // return.
    pasted.assign(pasted.size(), '\0');
    secret.assign(secret.size(), '\0');
    if (!read) {
      std::cerr << "vistrel-cli: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    // An empty maker means no platform can be built for this key, and `error` says why.
    TPlatformMaker maker = PlatformMakerFor(*dmData, appkey, &error);
    if (!maker) {
      std::cerr << "vistrel-cli: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    TOwnShop shop;
    auto platform = maker();
    const bool kept =
        AuthorizeShop(*dmData, *platform, appkey, session, expires, reauthorize, shop, &error,
                      pageNick);
    // The session is zeroed right after AuthorizeShop, on failure as well as on success.
    session.assign(session.size(), '\0');
    if (!kept) {
      std::cerr << "vistrel-cli: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    std::cout << "已授权店铺 " << shop.nick << "（" << shop.user_id << "）" << std::endl;
  });

  static bool json = false;
  auto* list = shops->add_subcommand("list", "Print the own shops (never their sessions)");
  list->add_flag("--json", json, "One JSON document");
  list->callback([&ctx] {
    if (!OpenDataOrFail(ctx)) return;
    std::vector<TOwnShop> rows;
    std::string error;
    if (!ListOwnShops(*dmData, rows, false, &error)) {
      std::cerr << "vistrel-cli: 读取店铺失败：" << error << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    // Uses one clock reading for all rows, so every row's expired mark is judged at the same
    // instant.
    const std::string now = ShopClockNow();
    json ? PrintShopsJson(rows, now) : PrintShopsTable(rows, now);
  });

  static std::string removeNick;
  auto* remove = shops->add_subcommand(
      "remove", "Forget an own shop and what was recorded of publishing into it (asks first)");
  remove->add_option("NICK", removeNick, "The shop's nick")->required();
  remove->callback([&ctx] {
    if (!OpenDataOrFail(ctx)) return;
    TOwnShop shop;
    std::string error;
    // A negative result is a read error, zero means no shop has that nick, and a positive result
    // means `shop` was filled.
    const int found = FindOwnShop(*dmData, removeNick, shop, &error);
    if (found <= 0) {
      std::cerr << "vistrel-cli: "
                << (found < 0 ? "读取店铺失败：" + error : "没有授权的店铺 " + removeNick)
                << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    // Declining the question also sets the failure status, with no message.
    if (!AskMeg("删除店铺 " + removeNick + " 的授权和发布记录？")) {
      ctx.ExitCode = kExitFailed;
      return;
    }
    // Any result other than exactly one removed shop counts as failure.
    if (RemoveOwnShop(*dmData, removeNick, &error) != 1) {
      std::cerr << "vistrel-cli: 删除店铺失败：" << error << std::endl;
      ctx.ExitCode = kExitFailed;
    }
  });
});

}  // namespace vistrel::cli
