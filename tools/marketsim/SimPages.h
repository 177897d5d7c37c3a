#pragma once
#include <cstdint>
#include <string>

#include "Catalogue.h"

namespace vistrel::marketsim {

struct TPageReply {
  int Status = 200;
  std::string Html;      // UTF-8 with "{base}" tokens; the server makes it GBK
  std::string Location;  // a redirect target when set
};

// The marketplace's web pages: a shop's search pages, item pages and a home page.
class TSimPages {
 public:
  TSimPages(const TCatalogue& catalogue, int pageSize)
      : FCatalogue(catalogue), FPageSize(pageSize) {}

  // pageNum as sent (any text); keyword already percent-decoded, in GBK or UTF-8 bytes.
  TPageReply Search(int64_t sid, const std::string& pageNum, const std::string& keyword) const;
  TPageReply ShopIndex(int64_t sid) const;
  TPageReply Item(const std::string& id) const;
  TPageReply Home() const;
  TPageReply NotFound(const std::string& what) const;

 private:
  const TCatalogue& FCatalogue;
  int FPageSize;
};

}  // namespace vistrel::marketsim
