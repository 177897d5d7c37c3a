/*
 * Runs vistrel-marketsim as a child process and talks to it over HTTP, and prepares client home
 * folders that point at it. Start asks for port 0 and learns the address from the child's first
 * output line. Call, ItemIds and Counts all build URLs on that address, so Start must succeed
 * first. PrepareHome writes vistrel.conf and registers the key with vistrel-cli. CompleteItems
 * reads the resulting store directly.
 */
#include "BenchStandIn.h"

#include <SQLiteCpp/Database.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <fstream>

#include "CatalogueGen.h"

namespace vistrel::bench {

bool TStandIn::Start(const std::vector<std::string>& args, const std::string& errorFile) {
  std::vector<std::string> argv = {SiblingProgram("vistrel-marketsim"), "--port", "0"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string error, line;
  // Standard output is piped, so ReadLine blocks until the child prints its first line. It fails
  // if the child exits without printing anything.
  if (!FChild.Start(argv, {}, true, errorFile, &error) || !FChild.ReadLine(line)) return false;
  size_t at = line.find("http://");
  if (at == std::string::npos) return false;
  FBase = line.substr(at);
  return true;
}

bool TStandIn::Call(const std::string& path, const std::string& post, std::string& body) {
  THttpRequest request;
  request.Url = FBase + path;
  // An empty `post` means a GET, so a POST with an empty body cannot be sent.
  request.Post = !post.empty();
  request.Body = post;
  request.Headers = {"Content-Type: application/json"};
  THttpResponse response;
  // False only when Perform fails; the body is handed back without looking at the HTTP status.
  if (!FHttp.Perform(request, response)) return false;
  body = std::move(response.Body);
  return true;
}

std::vector<std::string> TStandIn::StartShop(int items, int pictures, int descKb, int latencyMs,
                                             int connectLatencyMs, unsigned seed,
                                             const std::string& errorFile) {
  // One count serves the main, property and description pictures alike.
  const std::string k = std::to_string(pictures);
  if (!Start({"--seed", std::to_string(seed), "--shops", "1", "--items", std::to_string(items),
              "--pictures", k, "--prop-pictures", k, "--desc-pictures", k, "--desc-kb",
              std::to_string(descKb), "--large-every", "0", "--latency-ms",
              std::to_string(latencyMs), "--connect-latency-ms", std::to_string(connectLatencyMs)},
             errorFile)) {
    std::fprintf(stderr, "vistrel-marketsim did not start\n");
    return {};
  }
  std::vector<std::string> ids = ItemIds();
  // A short catalogue answers the same empty list as a failed start, so callers treat empty as
  // failure.
  if (static_cast<int>(ids.size()) < items) {
    std::fprintf(stderr, "the stand-in's catalogue is short: %zu items\n", ids.size());
    return {};
  }
  ids.resize(items);
  return ids;
}

std::vector<std::string> TStandIn::ItemIds() {
  std::vector<std::string> ids;
  std::string body;
  rapidjson::Document doc;
  // Empty on any failure. Only "shops" is checked; each shop is assumed to have "items" and each
  // item a string "num_iid".
  if (!Call("/_catalogue", {}, body) || doc.Parse(body.c_str()).HasParseError() ||
      !doc.HasMember("shops"))
    return ids;
  for (const auto& shop : doc["shops"].GetArray())
    for (const auto& item : shop["items"].GetArray()) ids.push_back(item["num_iid"].GetString());
  return ids;
}

bool TStandIn::Counts(long long& requests, long long& connections, long long& hosts) {
  std::string body;
  rapidjson::Document doc;
  if (!Call("/_stats", {}, body) || doc.Parse(body.c_str()).HasParseError() ||
      !doc.HasMember("requests") || !doc.HasMember("connections") ||
      !doc.HasMember("connections_by_host"))
    return false;
  requests = doc["requests"].GetInt64();
  connections = doc["connections"].GetInt64();
  // The number of distinct hosts, not the sum of their connections.
  hosts = doc["connections_by_host"].MemberCount();
  return true;
}

bool PrepareHome(const std::filesystem::path& home, const std::string& base,
                 const std::vector<std::string>& conf) {
  std::filesystem::create_directories(home);
  {
    std::ofstream out(home / "vistrel.conf");
    out << "ApiUrl=" << base << "/router/rest\n";
    for (const std::string& line : conf) out << line << "\n";
  }
  // The secret goes in on standard input, ended by a newline.
  TChildEnd end = RunChild({SiblingProgram("vistrel-cli"), "--home", home.string(), "--data",
                            home.string(), "keys", "add", "--appkey", marketsim::kDefaultAppKey},
                           std::string(marketsim::kDefaultAppSecret) + "\n");
  return end.ExitCode == 0;
}

int CompleteItems(const std::filesystem::path& home) {
  try {
    SQLite::Database db((home / "Data.db").string(), SQLite::OPEN_READONLY);
    // Any exception, such as a missing file or table, gives -1.
    return db.execAndGet("SELECT count(*) FROM tItem WHERE IsimgAOk<>0 AND IsimgBOk<>0").getInt();
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace vistrel::bench
