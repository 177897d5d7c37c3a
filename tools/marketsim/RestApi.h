#pragma once
#include <atomic>
#include <string>

#include "Catalogue.h"
#include "Faults.h"
#include "SimStats.h"
#include "SimText.h"

namespace vistrel::marketsim {

// The Open Platform endpoint: checks the system parameters and the signature as the platform
// does, then answers taobao.item.get and taobao.shop.get from the catalogue.
class TRestApi {
 public:
  TRestApi(const TCatalogue& catalogue, TKeyRing& keys, TSimStats& stats)
      : FCatalogue(catalogue), FKeys(keys), FStats(stats) {}

  void SetTimestampCheck(bool on) { FTimestampCheck = on; }
  bool TimestampCheck() const { return FTimestampCheck; }

  // The JSON reply (with the "{base}" token still in it). `plan.Error` answers that error once
  // the request has passed every check.
  std::string Handle(const TParamList& params, const TFaultPlan& plan);

  static std::string ErrorJson(const TApiError& error);

 private:
  std::string Refuse(const std::string& appKey, TApiError error);
  std::string ItemGet(const TParamList& params, const std::string& appKey);
  std::string ShopGet(const TParamList& params, const std::string& appKey);

  const TCatalogue& FCatalogue;
  TKeyRing& FKeys;
  TSimStats& FStats;
  std::atomic<bool> FTimestampCheck{true};
};

}  // namespace vistrel::marketsim
