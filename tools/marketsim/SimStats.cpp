/*
 * Keeps the registered app keys with their call limits, and the per-path, per-method,
 * per-connection and per-key counters that GET /_stats reports. Each method takes the object's own
 * mutex for its whole body, so calls from many request threads never interleave. The two classes
 * meet in call limiting: LimitOf picks the limit of a key, and TryCall checks that limit against
 * the key's call counter and counts the call. Json takes one consistent snapshot of every counter
 * under the same lock.
 */
#include "SimStats.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace vistrel::marketsim {

// Linear scan over the keys: a key with the same AppKey is overwritten in place, so its position
// stays the same and there are never two entries for one key.
void TKeyRing::Add(const TKeyInfo& key) {
  std::lock_guard lock(FLock);
  for (auto& k : FKeys) {
    if (k.AppKey == key.AppKey) {
      k = key;
      return;
    }
  }
  FKeys.push_back(key);
}

// Answers a copy of the entry, so the caller reads it without holding the lock.
std::optional<TKeyInfo> TKeyRing::Find(const std::string& appKey) const {
  std::lock_guard lock(FLock);
  for (const auto& k : FKeys)
    if (k.AppKey == appKey) return k;
  return std::nullopt;
}

// False when the key is unknown; nothing is added in that case.
bool TKeyRing::SetKeyLimit(const std::string& appKey, int64_t limit) {
  std::lock_guard lock(FLock);
  for (auto& k : FKeys) {
    if (k.AppKey == appKey) {
      k.CallLimit = limit;
      return true;
    }
  }
  return false;
}

// Reads the limit from the key passed in, not from the ring, so a limit set later by SetKeyLimit
// is only seen through a newer Find result. A key limit of 0 or more wins over the global one; for
// example, key -1 with global 100 gives 100.
int64_t TKeyRing::LimitOf(const TKeyInfo& key) const {
  std::lock_guard lock(FLock);
  return key.CallLimit >= 0 ? key.CallLimit : FGlobalLimit;
}

size_t TKeyRing::Count() const {
  std::lock_guard lock(FLock);
  return FKeys.size();
}

void TSimStats::CountRequest(const std::string& path) {
  std::lock_guard lock(FLock);
  ++FRequests;
  ++FPaths[path];
}

// operator[] creates the key's entry on first use, so unknown keys show up in the stats too.
void TSimStats::CountKeyRequest(const std::string& appKey) {
  std::lock_guard lock(FLock);
  ++FKeys[appKey].Requests;
}

void TSimStats::CountUnknownKey() {
  std::lock_guard lock(FLock);
  ++FUnknownKeys;
}

void TSimStats::CountMethod(const std::string& method) {
  std::lock_guard lock(FLock);
  ++FMethods[method];
}

// Errors are kept per key and then per numeric code; the key's entry is created if it is missing.
void TSimStats::CountError(const std::string& appKey, int code) {
  std::lock_guard lock(FLock);
  ++FKeys[appKey].Errors[code];
}

void TSimStats::CountFault() {
  std::lock_guard lock(FLock);
  ++FFaults;
}

void TSimStats::CountConnection(const std::string& host) {
  std::lock_guard lock(FLock);
  ++FConnections;
  ++FConnectionHosts[host];
}

// With limit 3, the calls counted as 0, 1 and 2 pass, and the fourth is refused with Calls still
// 3. A refused call is not counted, and limit 0 refuses every call. The entry is created even when
// the call is refused.
bool TSimStats::TryCall(const std::string& appKey, int64_t limit) {
  std::lock_guard lock(FLock);
  TKeyCounts& counts = FKeys[appKey];
  if (limit >= 0 && counts.Calls >= limit) return false;
  ++counts.Calls;
  return true;
}

// Key entries are cleared along with the totals, which also sets every key's call count back to
// zero.
void TSimStats::Reset() {
  std::lock_guard lock(FLock);
  FRequests = FUnknownKeys = FFaults = FConnections = 0;
  FPaths.clear();
  FConnectionHosts.clear();
  FMethods.clear();
  FKeys.clear();
}

std::string TSimStats::Json() const {
  std::lock_guard lock(FLock);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  // std::map keeps its keys sorted, so each object is written in name order.
  auto counts = [&w](const char* name, const std::map<std::string, int64_t>& map) {
    w.Key(name);
    w.StartObject();
    for (const auto& [k, v] : map) {
      w.Key(k.c_str(), static_cast<rapidjson::SizeType>(k.size()));
      w.Int64(v);
    }
    w.EndObject();
  };
  w.StartObject();
  w.Key("requests");
  w.Int64(FRequests);
  w.Key("faults_applied");
  w.Int64(FFaults);
  w.Key("unknown_key_requests");
  w.Int64(FUnknownKeys);
  w.Key("connections");
  w.Int64(FConnections);
  counts("connections_by_host", FConnectionHosts);
  counts("paths", FPaths);
  counts("methods", FMethods);
  w.Key("keys");
  w.StartObject();
  for (const auto& [key, c] : FKeys) {
    w.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
    w.StartObject();
    w.Key("requests");
    w.Int64(c.Requests);
    w.Key("calls");
    w.Int64(c.Calls);
    w.Key("errors");
    w.StartObject();
    for (const auto& [code, n] : c.Errors) {
      // JSON object keys must be strings, so each error code is written as its decimal text, for
      // example "15".
      w.Key(std::to_string(code).c_str());
      w.Int64(n);
    }
    w.EndObject();
    w.EndObject();
  }
  w.EndObject();
  w.EndObject();
  // The size is passed along, so the string is built from the buffer's exact length.
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace vistrel::marketsim
