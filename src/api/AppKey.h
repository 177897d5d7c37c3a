#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

// One API key as the pool hands it out: the row identity and the secret in clear.
struct TAppKey {
  int32_t apiId = 0;
  std::string nick;
  std::string appkey;
  std::string appsecret;
  std::string sessionkey;  // never filled by the pool
};

// The program-wide key provider: selection and counting over the key table.
class IGetAppKeyInt {
 public:
  virtual ~IGetAppKeyInt() = default;
  // Loads the best usable key into `key`; false when there is none.
  virtual bool GetAppKeyInfo(TAppKey& key) = 0;
  // Records uses (UseCount > 0) or errors against the key with row identity `ID`.
  virtual void SaveAppUseCount(int32_t ID, int32_t UseCount, int32_t ErrCount) = 0;
};

}  // namespace vistrel
