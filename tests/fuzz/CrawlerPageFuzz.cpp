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
  // A page past the limits is refused with a reason and adds nothing.
  if (added < 0) {
    FUZZ_CHECK(added == -1 && list.Count() == 0 && !web.LastError().empty());
    return;
  }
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
