#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "web/ItemUrlList.h"

namespace vistrel {

class TItemWeb;

// The search words of a shop's search pages as the pages expect them: the trimmed text in the
// installation's code page (GBK), letters, digits and ! $ ' ( ) * - . @ _ as they are, "+"
// for a space and "%xx" (lower-case hexadecimal) for every other byte.
std::string EncodeShopKeyword(const std::string& text);

// Page `page` of the search pages of shop `sid`: the installation's ShopSearchUrl with "{sid}"
// replaced, and the query "pageNum=N&keyword=K" (`encodedKeyword` as EncodeShopKeyword gives
// it).
std::string ShopSearchPageUrl(std::int64_t sid, int page, const std::string& encodedKeyword);

// Told after each page: its number, how many new items it added (-1 when it could not be
// fetched) and the list so far. Answers false to stop after this page.
using TOnShopPage = std::function<bool(int page, int added, const tItemUrlList& items)>;

// Collects the items of shop `sid`'s search pages from `firstPage` on, until a page adds no
// new item (it could not be fetched, holds no item link, or only repeats items already
// found), `lastPage` has been read, or `onPage` answers false. Answers the number of pages
// asked for.
int GetShopPages(TItemWeb& web, std::int64_t sid, const std::string& encodedKeyword, int firstPage,
                 int lastPage, tItemUrlList& items, const TOnShopPage& onPage);

}  // namespace vistrel
