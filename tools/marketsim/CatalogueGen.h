#pragma once
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Catalogue.h"

namespace vistrel::marketsim {

inline constexpr const char* kDefaultAppKey = "21000001";
inline constexpr const char* kDefaultAppSecret = "sandbox7d5cf3a2b9e14c6f8a0e2d4b6";

struct TGenOptions {
  int Shops = 1;
  int ItemsPerShop = 3;
  uint64_t Seed = 1;
  int Pictures = 3;       // main pictures per item
  int PropPictures = -1;  // property pictures (one per colour); -1: (Pictures + 1) / 2
  int DescPictures = -1;  // the item's own description pictures; -1: Pictures
  int DescKb = 4;         // approximate description size
  int LargeEvery = 10;  // items 0, N, 2N... of a shop get one description JPEG over 2 MiB; 0: none
};

// A catalogue that depends on nothing but the options: the same options give the same bytes.
rapidjson::Document GenerateCatalogue(const TGenOptions& options);

// One item's description as the seller's editor would leave it (CRLF line ends).
struct TDescPlan {
  uint64_t Seed = 0;
  std::string Nick;
  int64_t Sid = 0;
  std::string OtherItemId;            // linked from the description, a picture inside the link
  std::string OtherItemPicture;       // address, or empty
  std::string Banner;                 // the shop's banner (shown twice, with image maps)
  std::vector<std::string> Pictures;  // the item's own description pictures
  int SizeKb = 4;
};
std::string MakeDescription(const TDescPlan& plan);

// Address forms the generator uses, shared with the description.
std::string PictureUrl(const std::string& path);
inline constexpr const char* kContactIconPath = "/img/amos.im.alisoft.com/online.aw";
inline constexpr const char* kCounterPath = "/img/service.tbplugin.cn/counter.gif";
inline constexpr const char* kPromoPathPrefix = "/img/pic.shopmanager.cn/promo/banner_";

}  // namespace vistrel::marketsim
