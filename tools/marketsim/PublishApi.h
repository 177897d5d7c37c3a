#pragma once
#include <optional>
#include <string>

#include "Faults.h"
#include "PictureSpace.h"
#include "ShopSessions.h"
#include "SimText.h"

namespace vistrel::marketsim {

// What a publishing call answers: its reply (with "{base}" tokens in addresses) or a refusal.
struct TPublishReply {
  std::optional<TApiError> Error;
  std::string Json;
};

// The calls that publish into a seller's own shop (user.seller.get, picture.upload, item.add,
// item.img.upload, item.propimg.upload), once the router has checked the key and signature:
// the session first, then the platform's limits.
class TPublishApi {
 public:
  static constexpr size_t kMaxPictureBytes = 3 * 1024 * 1024;
  static constexpr int kMaxTitleUnits = 60;
  static constexpr size_t kMaxDescChars = 25000;

  TPublishApi(TShopSessions& sessions, TPictureSpace& space)
      : FSessions(sessions), FSpace(space) {}

  static bool Handles(const std::string& method);
  // `bytes` holds the byte parameters, which the signature did not cover.
  TPublishReply Handle(const std::string& method, const TParamList& params,
                       const TParamList& bytes, const std::string& appKey);

 private:
  TPublishReply SellerGet(const TShopSession& owner);
  TPublishReply PictureUpload(const TShopSession& owner, const TParamList& params,
                              const TParamList& bytes);
  TPublishReply ItemAdd(const TShopSession& owner, const TParamList& params);
  TPublishReply ItemImgUpload(const TShopSession& owner, const TParamList& params,
                              const TParamList& bytes);
  TPublishReply PropImgUpload(const TShopSession& owner, const TParamList& params,
                              const TParamList& bytes);

  TShopSessions& FSessions;
  TPictureSpace& FSpace;
};

// Title length as the platform counts it: a character outside ASCII counts two.
size_t TitleUnits(const std::string& utf8);
// Characters (code points) of UTF-8 text.
size_t CharCount(const std::string& utf8);
// A price the platform takes: a plain decimal from 0.01 to 100000000.
bool IsPriceInRange(const std::string& text);

}  // namespace vistrel::marketsim
