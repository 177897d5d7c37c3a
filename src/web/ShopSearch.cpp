/*
 * Builds the addresses of a shop's search pages and reads consecutive result pages through a
 * TItemWeb into one item list.
 */
#include "web/ShopSearch.h"

#include "core/CommonFuncs.h"
#include "core/InstallConfig.h"
#include "core/MyComm.h"
#include "core/TextCodec.h"
#include "web/ItemWeb.h"

namespace vistrel {

std::string EncodeShopKeyword(const std::string& text) {
  return PercentEncode(Utf8ToAnsi(TrimStr(text)), "!$'()*-.@_", true, THexCase::Lower);
}

std::string ShopSearchPageUrl(std::int64_t sid, int page, const std::string& encodedKeyword) {
  std::string url = InstallConfig().ShopSearchUrl();
  const std::string token = "{sid}", id = std::to_string(sid);
  // Scanning resumes after the inserted id, so each "{sid}" is replaced once.
  for (size_t at = url.find(token); at != std::string::npos; at = url.find(token, at + id.size()))
    url.replace(at, token.size(), id);
  // The paging query is joined to any query the configured address already carries.
  url += url.find('?') == std::string::npos ? '?' : '&';
  return url + "pageNum=" + std::to_string(page) + "&keyword=" + encodedKeyword;
}

int GetShopPages(TItemWeb& web, std::int64_t sid, const std::string& encodedKeyword, int firstPage,
                 int lastPage, tItemUrlList& items, const TOnShopPage& onPage) {
  std::string stream;
  int fetched = 0;
  auto fetchPage = [&](int page) {
    ++fetched;
    int added = -1;
    const std::string url = ShopSearchPageUrl(sid, page, encodedKeyword);
    if (web.MyGet(url, stream) > 0) added = web.GetItemOfRes(stream, items);
    if (added < 0 && !web.Stopped() && MyComm)
      MyComm->WlogThr("读取页面" + url + "失败：" + web.LastError());
    bool goOn = !onPage || onPage(page, added, items);
    // A false from onPage turns the count into 0, which ends the loop as a page with no new items
    // would.
    return goOn ? added : 0;
  };
  int page = firstPage;
  // The loop stops on -1 or 0 new items; fetched counts every page requested, including a failed
  // last one.
  int added = fetchPage(page);
  while (added > 0 && page < lastPage) added = fetchPage(++page);
  return fetched;
}

}  // namespace vistrel
