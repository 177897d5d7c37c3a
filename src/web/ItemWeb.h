#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/HttpTransfer.h"
#include "web/ItemUrlList.h"

namespace vistrel {

class TDxWebElement;

// Fetches marketplace pages and finds the item links on them. Use one object per page series
// on one thread; a fetch on the main thread keeps the idle hook running while it waits.
class TItemWeb {
 public:
  static constexpr long kReadTimeoutMs = 10000;
  // A link's text names an item in a list; past this many bytes it says nothing more.
  static constexpr size_t kMaxLinkTextBytes = 256;

  TItemWeb() = default;
  TItemWeb(const TItemWeb&) = delete;
  TItemWeb& operator=(const TItemWeb&) = delete;

  // Fetches `url` into `stream` as UTF-8 text: the body, inflated by its Content-Encoding,
  // is read in the installation's code page (GBK) whatever the page or its headers declare.
  // Answers the stream's size, or -1 (with LastError) when the fetch failed, timed out, met an
  // HTTP error or brought an empty body.
  std::int64_t MyGet(const std::string& url, std::string& stream);

  // Adds the items linked from the page text (UTF-8) to `list`, those inside textareas'
  // escaped HTML first; answers how many were new. A page past html::THtmlLimits (too large,
  // too deeply nested) is refused: -1, the list unchanged, the reason in LastError.
  int GetItemOfRes(const std::string& stream, tItemUrlList& list);

  // Fetches a page and adds the items it links to `list`: the number of new items, or -1 (with
  // LastError, and a log line naming the page unless it was stopped) when the page could not be
  // read or was refused.
  int GetItemsOfPage(const std::string& url, tItemUrlList& list);

  // The item identifier of an item page address ("item.htm" or "detail.htm" with an "id"
  // parameter), or empty.
  static std::string GetItemIdOfUrl(const std::string& url);
  // An item identifier as typed: 1 to 20 decimal digits, nothing else.
  static bool IsItemId(const std::string& text);
  // A web address a page can be fetched from: "http://" or "https://", in any case.
  static bool IsWebAddress(const std::string& text);

  const std::string& LastError() const { return FLastError; }
  // Fetches end as soon as `stop` is raised, also in the middle of a page (LastError "已停止");
  // none: a fetch ends by itself.
  void SetStop(const std::atomic<bool>* stop) { FStop = stop; }
  // The last fetch ended because of the stop flag.
  bool Stopped() const { return FStopped; }
  // The longest wait for the next bytes of a reply.
  void SetReadTimeoutMs(long ms) { FReadTimeoutMs = ms; }

 private:
  int AddLink(const TDxWebElement& link, const std::string& linkText, tItemUrlList& list);

  THttpTransfer FHttp;
  long FReadTimeoutMs = kReadTimeoutMs;
  std::string FLastError;
  const std::atomic<bool>* FStop = nullptr;
  bool FStopped = false;
};

}  // namespace vistrel
