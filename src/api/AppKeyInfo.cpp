#include "api/AppKeyInfo.h"

#include "core/MainThread.h"

namespace vistrel {

tAppKeyInfo::tAppKeyInfo(std::shared_ptr<IGetAppKeyInt> provider)
    : FGetAppKeyInt(std::move(provider)) {}

bool tAppKeyInfo::GetAppKeyInfo() {
  if (!FGetAppKeyInt) return false;
  try {
    return RunOnMainThread([this] { return FGetAppKeyInt->GetAppKeyInfo(FTAppKey); });
  } catch (const std::exception&) {
    return false;
  }
}

void tAppKeyInfo::SaveAppUseCount(int32_t UseCount, int32_t ErrCount) {
  if (!FGetAppKeyInt) return;
  int32_t id = FTAppKey.apiId;
  try {
    RunOnMainThread([&] { FGetAppKeyInt->SaveAppUseCount(id, UseCount, ErrCount); });
  } catch (const std::exception&) {
    // Counting is best effort: a lost count must not end the caller's work.
  }
}

}  // namespace vistrel
