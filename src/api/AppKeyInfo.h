#pragma once
#include <memory>
#include <string>

#include "api/AppKey.h"

namespace vistrel {

// The key holder of one API user (a download worker, a lookup): its current key and the
// provider it asks for keys. The provider's work runs on the main thread, whatever thread
// the holder is used on.
class tAppKeyInfo {
 public:
  explicit tAppKeyInfo(std::shared_ptr<IGetAppKeyInt> provider);

  // Loads the best usable key; false when there is no provider or no usable key.
  bool GetAppKeyInfo();
  // Counts uses or errors against the current key.
  void SaveAppUseCount(int32_t UseCount, int32_t ErrCount);

  int32_t apiId() const { return FTAppKey.apiId; }
  void set_apiId(int32_t value) { FTAppKey.apiId = value; }
  const std::string& nick() const { return FTAppKey.nick; }
  const std::string& appkey() const { return FTAppKey.appkey; }
  void set_appkey(const std::string& value) { FTAppKey.appkey = value; }
  const std::string& appsecret() const { return FTAppKey.appsecret; }
  void set_appsecret(const std::string& value) { FTAppKey.appsecret = value; }
  const std::string& sessionkey() const { return FTAppKey.sessionkey; }
  void set_sessionkey(const std::string& value) { FTAppKey.sessionkey = value; }

 private:
  TAppKey FTAppKey;
  std::shared_ptr<IGetAppKeyInt> FGetAppKeyInt;
};

}  // namespace vistrel
