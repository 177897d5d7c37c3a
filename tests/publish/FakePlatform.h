#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/PublishPlatform.h"

namespace vistrel::test {

// What a fake shop holds: every call made, the items added with the fields sent, and the
// pictures each item got. Shared by the clients of all workers.
struct TFakeShopState {
  std::vector<std::string> Calls;  // "AddItem <title>", "UploadItemImg <iid> <position>", ...
  std::vector<std::pair<std::string, TNewItemFields>> Added;  // new id, fields
  std::map<std::string, std::vector<int>> MainImgs;           // new id -> positions
  std::map<std::string, std::vector<std::string>> PropImgs;   // new id -> properties
  std::vector<std::string> Pictures;                          // picture-space uploads by name
  long long NextId = 900000000001;
  bool SessionExpired = false;
};

// The seller's own shop as the platform answers it, in memory. `Before` sees each call (its
// text as in Calls) before it is carried out and may answer instead; `After` sees it once done.
class TFakeShop {
 public:
  std::string Nick = "我的小店";
  std::string UserId = "7001";
  std::string Session = "6f00d";
  // The address the picture space gives an uploaded file.
  std::function<std::string(const std::string& name)> PathOf = [](const std::string& name) {
    return "http://space.example/7001/" + name;
  };
  std::function<std::optional<TPlatformReply>(const std::string& call)> Before;
  std::function<void(const std::string& call)> After;

  TFakeShopState State() {
    std::lock_guard lock(FLock);
    return FState;
  }
  void SetState(TFakeShopState state) {
    std::lock_guard lock(FLock);
    FState = std::move(state);
  }
  void ExpireSession(bool expired) {
    std::lock_guard lock(FLock);
    FState.SessionExpired = expired;
  }
  // A client as one worker gets it.
  std::unique_ptr<IPublishPlatform> Client();

 private:
  friend class TFakeClient;
  // Carries out `call` unless the session is refused or Before answers; `act` runs locked.
  TPlatformReply Serve(const std::string& session, const std::string& call,
                       const std::function<TPlatformReply(TFakeShopState&)>& act);

  std::mutex FLock;
  TFakeShopState FState;
};

}  // namespace vistrel::test
