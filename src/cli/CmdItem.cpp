/*
 * Registers item get, which checks the id, picks an API key through tAppKeyInfo, sends one item
 * request through TTaobaoClient and prints the item as JSON. When the response yields no item,
 * ReportNoItem separates a platform error, a missing reply with a client error, a missing or
 * unusable reply, and a reply without an item, testing them in that order.
 */
#include <iostream>

#include "api/AppKeyInfo.h"
#include "api/GetAppKey.h"
#include "api/ItemGet.h"
#include "api/RecordJson.h"
#include "api/TaobaoClient.h"
#include "cli/Commands.h"
#include "core/MyComm.h"
#include "web/ItemWeb.h"

namespace vistrel::cli {
namespace {

// Says why a call gave no item: the platform's own error, no reply, or no item in the reply.
void ReportNoItem(const std::string& numIid, const TJsonDocument* reply,
                  const TTaobaoClientBase& client) {
  std::cerr << "vistrel-cli: item " << numIid << " not read: ";
  TResponseBas probe;
  // A fresh TResponseBas is used only to read the error part of the reply; a nonzero code means
  // the platform refused, and Error_response is dereferenced for its messages.
  if (int code = probe.GetErrorCode(reply); code != 0) {
    const TError_response& e = *probe.Error_response();
    std::cerr << "the platform answered error " << code << " " << e.msg;
    if (!e.sub_msg.empty()) std::cerr << " (" << e.sub_msg << ")";
  } else if (!reply && !client.LastError().empty()) {
    std::cerr << "no reply from " << THttpBas::ApiUrl() << " (" << client.LastError() << ")";
  } else if (!reply) {
    std::cerr << "no usable reply (refused keys, or a reply that is not JSON)";
  } else {
    std::cerr << "the reply holds no item";
  }
  std::cerr << std::endl;
}

}  // namespace

static TCommandRegistrar registrar("item", [](CLI::App& app, TCliContext& ctx) {
  auto* item = app.add_subcommand("item", "Items of the marketplace");
  item->require_subcommand(1);

  static std::string numIid;
  auto* get = item->add_subcommand("get", "Download one item's record and print it as JSON");
  get->add_option("NUM_IID", numIid, "The item's numeric identifier")->required();
  get->callback([&ctx] {
    // The id is checked before the data is opened, so a malformed id ends with a usage status and
    // never reaches the store or the network.
    if (!TItemWeb::IsItemId(numIid)) {
      std::cerr << "vistrel-cli: NUM_IID must be a decimal number: " << numIid << std::endl;
      ctx.ExitCode = kExitUsage;
      return;
    }
    if (!OpenDataOrFail(ctx)) return;
    tAppKeyInfo holder(AppKeyProvider());
    if (!holder.GetAppKeyInfo()) {
      std::cerr << "vistrel-cli: no usable API key (see keys list)" << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    Titem_get_Send request;
    request.num_iid = numIid;
    Titem_get_respons response;
    TTaobaoClient<Titem_get_Send, Titem_get_respons> client(&holder, MyComm->MaxReGetAppKeyCount());
    std::unique_ptr<TJsonDocument> reply = client.Execute(request);
    // GetData returns a count; zero or less is treated as no item and sends the reply to
    // ReportNoItem.
    if (response.GetData(reply.get()) <= 0) {
      ReportNoItem(numIid, reply.get(), client);
      ctx.ExitCode = kExitFailed;
      return;
    }
    std::cout << ItemToJson(*response.Item) << std::endl;
  });
});

}  // namespace vistrel::cli
