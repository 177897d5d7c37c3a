// An API reply read the way the item and shop calls read it: parsed, checked for an error
// record, read into the item and the shop records, and printed as the command line prints them.
#include <rapidjson/document.h>

#include "api/ErrorResponse.h"
#include "api/ItemGet.h"
#include "api/RecordJson.h"
#include "api/ShopGet.h"
#include "api/TaobaoClient.h"
#include "fuzz/FuzzInput.h"

using namespace vistrel;

namespace {

// What the command line prints must stay a JSON document whatever the reply held.
void CheckJson(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
  FUZZ_CHECK(!doc.HasParseError() && doc.IsObject());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<TJsonDocument> reply = TTaobaoClientBase::ParseReply(text);
  if (!reply) return 0;

  TError_response error;
  error.GetErrorCode(reply.get());

  Titem_get_respons item;
  if (item.GetData(reply.get()) > 0) CheckJson(ItemToJson(*item.Item));
  // A reused record must carry nothing over: the second read gives the same record.
  Titem_get_respons again;
  again.GetData(reply.get());
  if (item.GetData(reply.get()) > 0) FUZZ_CHECK(ItemToJson(*item.Item) == ItemToJson(*again.Item));

  TShop_get_get_respons shop;
  if (shop.GetData(reply.get()) > 0) CheckJson(ShopToJson(*shop.FShop));
  return 0;
}
