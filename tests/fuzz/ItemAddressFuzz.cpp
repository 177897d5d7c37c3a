// The item identifier of an address, as typed by the user or found in a link.
#include "fuzz/FuzzInput.h"
#include "web/ItemWeb.h"

using namespace vistrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string url(reinterpret_cast<const char*>(data), size);
  std::string id = TItemWeb::GetItemIdOfUrl(url);
  // The identifier is a piece of the address, never made up.
  if (!id.empty()) FUZZ_CHECK(url.find(id) != std::string::npos);
  if (TItemWeb::IsItemId(url)) FUZZ_CHECK(url.size() <= 20);
  TItemWeb::IsWebAddress(url);
  return 0;
}
