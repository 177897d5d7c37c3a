// A fetched page as the crawler reads it: decoded from the installation's code page (GBK) like
// every fetched page, and also taken as UTF-8 text, then searched for item links, those in
// textareas' escaped markup included.
#include "core/TextCodec.h"
#include "fuzz/FuzzInput.h"
#include "web/ItemWeb.h"

using namespace vistrel;

namespace {

void Crawl(const std::string& page) {
  TItemWeb web;
  tItemUrlList list;
  int added = web.GetItemOfRes(page, list);
  FUZZ_CHECK(added == list.Count());
  for (const tItemUrl& item : list.Items()) FUZZ_CHECK(!item.ItemID.empty());
  // Reading the same page again finds nothing new.
  FUZZ_CHECK(web.GetItemOfRes(page, list) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  Crawl(AnsiToUtf8(raw));
  Crawl(raw);
  return 0;
}
