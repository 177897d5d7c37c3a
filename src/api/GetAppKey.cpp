/*
 * Binds the key-store functions to the global dmData and MyComm, looked up at each call, and to a
 * date from the injected clock or AppKeyToday.
 */
#include "api/GetAppKey.h"

#include "api/AppKeyStore.h"
#include "core/MyComm.h"
#include "core/dmData.h"

namespace vistrel {

TGetAppKey::TGetAppKey(TTodayFunc today) : FToday(std::move(today)) {}

std::string TGetAppKey::Today() const { return FToday ? FToday() : AppKeyToday(); }

bool TGetAppKey::GetAppKeyInfo(TAppKey& key) {
  if (!dmData) return false;
  return vistrel::GetAppKeyInfo(*dmData, key, Today());
}

void TGetAppKey::SaveAppUseCount(int32_t ID, int32_t UseCount, int32_t ErrCount) {
  // Without either global the counts are dropped silently.
  if (!dmData || !MyComm) return;
  vistrel::SaveAppUseCount(*dmData, ID, UseCount, ErrCount, MyComm->AppKeyGetMaxErr(), Today());
}

std::shared_ptr<IGetAppKeyInt> AppKeyProvider() {
  static const std::shared_ptr<IGetAppKeyInt> provider = std::make_shared<TGetAppKey>();
  return provider;
}

}  // namespace vistrel
