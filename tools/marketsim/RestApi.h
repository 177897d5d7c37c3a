#pragma once
#include <atomic>
#include <string>

#include "Catalogue.h"
#include "Faults.h"
#include "PublishApi.h"
#include "SimStats.h"
#include "SimText.h"

namespace vistrel::marketsim {

// The Open Platform endpoint: checks the system parameters and the signature as the platform
// does, then answers taobao.item.get and taobao.shop.get from the catalogue and hands the
// publishing calls to TPublishApi.
class TRestApi {
 public:
  TRestApi(const TCatalogue& catalogue, TKeyRing& keys, TSimStats& stats, TPublishApi& publish)
      : FCatalogue(catalogue), FKeys(keys), FStats(stats), FPublish(publish) {}

  void SetTimestampCheck(bool on) { FTimestampCheck = on; }
  bool TimestampCheck() const { return FTimestampCheck; }

  // The JSON reply (with the "{base}" token still in it). `plan.Error` answers that error once
  // the request has passed every check. `bytes` are the byte parameters of a multipart body,
  // outside the signature.
  std::string Handle(const TParamList& params, const TParamList& bytes, const TFaultPlan& plan);

  static std::string ErrorJson(const TApiError& error);

 private:
  std::string Refuse(const std::string& appKey, TApiError error);
  std::string ItemGet(const TParamList& params, const std::string& appKey);
  std::string ShopGet(const TParamList& params, const std::string& appKey);

  const TCatalogue& FCatalogue;
  TKeyRing& FKeys;
  TSimStats& FStats;
  TPublishApi& FPublish;
  std::atomic<bool> FTimestampCheck{true};
};

}  // namespace vistrel::marketsim
