#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vistrel::marketsim {

// A session the authorization page handed out: the key it was given for and the shop it opens.
struct TShopSession {
  std::string AppKey;
  std::string Nick;
  std::string UserId;
  int64_t ExpiresAt = 0;  // epoch seconds
};

enum class TSessionCheck { Ok, Missing, Unknown, Expired, OtherKey };

// The sessions of the sellers' own shops. Thread-safe.
class TShopSessions {
 public:
  explicit TShopSessions(int64_t lifetimeSeconds = 86400) : FLifetime(lifetimeSeconds) {}

  int64_t Lifetime() const { return FLifetime; }
  // A new random session for the shop, valid for the lifetime from now.
  std::string Open(const std::string& appKey, const std::string& nick, const std::string& userId);
  // What a call with `session` signed by `appKey` may do; `owner` gets the session when Ok.
  TSessionCheck Check(const std::string& session, const std::string& appKey,
                      TShopSession* owner = nullptr) const;
  // Lets every session (nick empty) or the shop's sessions expire now.
  void Expire(const std::string& nick = {});

 private:
  mutable std::mutex FLock;
  int64_t FLifetime;
  uint64_t FState = 0;
  std::map<std::string, TShopSession> FSessions;
};

}  // namespace vistrel::marketsim
