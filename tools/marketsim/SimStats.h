#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"

namespace vistrel::marketsim {

// The app keys the REST endpoint knows, with their secrets and call limits. Thread-safe.
class TKeyRing {
 public:
  void Add(const TKeyInfo& key);  // replaces a key of the same name
  std::optional<TKeyInfo> Find(const std::string& appKey) const;
  bool SetKeyLimit(const std::string& appKey, int64_t limit);
  void SetGlobalLimit(int64_t limit) {
    std::lock_guard lock(FLock);
    FGlobalLimit = limit;
  }
  // The calls a key may make; -1: no limit.
  int64_t LimitOf(const TKeyInfo& key) const;
  size_t Count() const;

 private:
  mutable std::mutex FLock;
  std::vector<TKeyInfo> FKeys;
  int64_t FGlobalLimit = -1;
};

// Counters behind GET /_stats. A key's calls also decide its call limit, so resetting the
// counters lets a limited key call again.
class TSimStats {
 public:
  void CountRequest(const std::string& path);
  void CountKeyRequest(const std::string& appKey);
  void CountUnknownKey();
  void CountMethod(const std::string& method);
  void CountError(const std::string& appKey, int code);
  void CountFault();
  // A new client connection, by the Host it named.
  void CountConnection(const std::string& host);
  // Counts a call against the key unless it has made `limit` calls already (limit -1: none).
  bool TryCall(const std::string& appKey, int64_t limit);
  void Reset();
  std::string Json() const;

 private:
  struct TKeyCounts {
    int64_t Requests = 0, Calls = 0;
    std::map<int, int64_t> Errors;
  };
  mutable std::mutex FLock;
  int64_t FRequests = 0, FUnknownKeys = 0, FFaults = 0, FConnections = 0;
  std::map<std::string, int64_t> FPaths, FMethods, FConnectionHosts;
  std::map<std::string, TKeyCounts> FKeys;
};

}  // namespace vistrel::marketsim
