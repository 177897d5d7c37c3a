#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "core/HttpTransfer.h"

namespace vistrel::bench {

// The running stand-in marketplace and the few calls a benchmark makes to it.
class TStandIn {
 public:
  // Starts vistrel-marketsim with `args` on a port of its own; false when it did not start.
  bool Start(const std::vector<std::string>& args, const std::string& errorFile);
  const std::string& Base() const { return FBase; }
  double CpuSeconds() const { return FChild.CpuSecondsSoFar(); }

  bool Call(const std::string& path, const std::string& post, std::string& body);
  // Starts one shop of `items` items, each with `pictures` main, property and own description
  // pictures and a description of `descKb` KiB, the given latencies, its log in `errorFile`;
  // answers the first `items` item ids, or none (the reason printed) when it did not start.
  std::vector<std::string> StartShop(int items, int pictures, int descKb, int latencyMs,
                                     int connectLatencyMs, unsigned seed,
                                     const std::string& errorFile);
  // Every item id of the catalogue, in catalogue order.
  std::vector<std::string> ItemIds();
  // Requests served, new connections and the hosts they named since the last reset; false
  // when the stand-in cannot say.
  bool Counts(long long& requests, long long& connections, long long& hosts);

 private:
  TChild FChild;
  THttpTransfer FHttp;
  std::string FBase;
};

// A home folder whose vistrel.conf points at the stand-in (and takes `conf`, lines of
// "Key=Value") and whose key pool holds its key.
bool PrepareHome(const std::filesystem::path& home, const std::string& base,
                 const std::vector<std::string>& conf = {});

// Items stored with both picture passes complete; -1 when the store cannot be read.
int CompleteItems(const std::filesystem::path& home);

}  // namespace vistrel::bench
