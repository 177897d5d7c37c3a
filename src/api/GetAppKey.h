#pragma once
#include <functional>
#include <memory>
#include <string>

#include "api/AppKey.h"

namespace vistrel {

// The key provider over the program's data module (the global dmData at the time of each
// call) and its settings. Its operations touch the database: call them on the main thread
// (tAppKeyInfo does).
class TGetAppKey : public IGetAppKeyInt {
 public:
  using TTodayFunc = std::function<std::string()>;

  // `today` answers the local date as "yyyy-MM-dd"; empty means the real clock.
  explicit TGetAppKey(TTodayFunc today = {});

  bool GetAppKeyInfo(TAppKey& key) override;
  void SaveAppUseCount(int32_t ID, int32_t UseCount, int32_t ErrCount) override;

 private:
  std::string Today() const;
  TTodayFunc FToday;
};

// The one provider of the program.
std::shared_ptr<IGetAppKeyInt> AppKeyProvider();

}  // namespace vistrel
