/*
 * Hands out random session strings tied to an app key and a shop, and keeps them in a map under
 * one mutex, so Open, Check and Expire may run from any thread. Expire only moves expiry times
 * back; this code never erases an entry.
 */
#include "ShopSessions.h"

#include <openssl/rand.h>

#include <algorithm>

#include "ApiSign.h"
#include "SimRandom.h"

namespace vistrel::marketsim {

std::string TShopSessions::Open(const std::string& appKey, const std::string& nick,
                                const std::string& userId) {
  std::lock_guard lock(FLock);
  // A guessable session would let one seller's tests publish into another shop.
  unsigned char random[20];
  // When OpenSSL yields no random bytes, a generator seeded from a counter and the clock fills
  // them instead.
  if (RAND_bytes(random, sizeof random) != 1) {
    TSimRandom r(MixSeed(++FState ^ static_cast<uint64_t>(EpochSecondsNow())));
    for (auto& b : random) b = static_cast<unsigned char>(r.Next());
  }
  static const char kHex[] = "0123456789abcdef";
  std::string session = "6";
  // Starting at i = 1 skips the high nibble of the first byte, so a session is the leading 6 plus
  // 39 hex digits, 40 characters in all.
  for (size_t i = 1; i < sizeof random * 2; ++i) {
    unsigned char b = random[i / 2];
    session += kHex[i % 2 ? b & 15 : b >> 4];
  }
  FSessions[session] = TShopSession{appKey, nick, userId, EpochSecondsNow() + FLifetime};
  return session;
}

TSessionCheck TShopSessions::Check(const std::string& session, const std::string& appKey,
                                   TShopSession* owner) const {
  if (session.empty()) return TSessionCheck::Missing;
  std::lock_guard lock(FLock);
  auto it = FSessions.find(session);
  if (it == FSessions.end()) return TSessionCheck::Unknown;
  if (it->second.AppKey != appKey) return TSessionCheck::OtherKey;
  if (it->second.ExpiresAt <= EpochSecondsNow()) return TSessionCheck::Expired;
  if (owner) *owner = it->second;
  return TSessionCheck::Ok;
}

void TShopSessions::Expire(const std::string& nick) {
  std::lock_guard lock(FLock);
  const int64_t past = EpochSecondsNow() - 1;
  for (auto& [id, s] : FSessions)
    if (nick.empty() || s.Nick == nick) s.ExpiresAt = std::min(s.ExpiresAt, past);
}

}  // namespace vistrel::marketsim
