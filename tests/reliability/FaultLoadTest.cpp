/*
 * Runs the command-line downloader against a simulated market that injects random faults on every
 * path. It then checks that each requested item gets exactly one final task line with a remark,
 * that the exit status matches whether any task failed, and that the store is sound with no
 * half-stored items. After the faults are cleared, a second run of only the failed identifiers
 * must complete every item.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "ChildProcess.h"
#include "StoreCheck.h"
#include "support/CliRunner.h"
#include "support/MarketSim.h"

using namespace vistrel;

namespace {

// 100 items here; scripts/fault-load.sh runs the same with 2,000.
int ItemCount() {
  const char* n = std::getenv("VISTREL_FAULT_LOAD_ITEMS");
  // A missing, non-numeric or non-positive value falls back to 100; for example "abc" parses as 0,
  // so 100 items are used.
  return n && std::atoi(n) > 0 ? std::atoi(n) : 100;
}

// Faults on every path, drawn at random: 5 % HTTP errors, and 1 % each of stalls past the
// client's 5-second read time-out, broken gzip bodies and (for the API) non-JSON replies.
const char* const kFaults = R"({"faults":[
  {"rate":0.05,"status":500},
  {"rate":0.01,"stall_ms":6000},
  {"rate":0.01,"encoding":"gzip","broken_body":true},
  {"path":"/router/rest","rate":0.01,"non_json":true}]})";

struct TTaskLine {
  std::string Status, Remark;
};

// The "ID<TAB>status<TAB>remark<TAB>title" lines of a download's output, by identifier.
std::map<std::string, std::vector<TTaskLine>> TaskLines(const std::string& output) {
  std::map<std::string, std::vector<TTaskLine>> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      // When no tab is left, tab is npos, so substr takes the rest of the line; a line without
      // tabs yields one field.
      f.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // Only lines of exactly four fields whose first field is all digits count, so other console
    // output is skipped; for example "42\tS\tR\tT" files {S, R} under "42".
    if (f.size() == 4 && !f[0].empty() && f[0].find_first_not_of("0123456789") == std::string::npos)
      lines[f[0]].push_back({f[1], f[2]});
  }
  return lines;
}

long long Stat(test::TMarketSim& sim, const char* name) {
  rapidjson::Document stats;
  stats.Parse(sim.Get("/_stats").c_str());
  // Returns -1 when the stats reply is not a JSON object or lacks the named counter.
  return stats.IsObject() && stats.HasMember(name) ? stats[name].GetInt64() : -1;
}

}  // namespace

TEST(FaultLoad, EveryTaskEndsWithARemarkAndASecondRunCompletesTheFailedOnes) {
  const int items = ItemCount();
  test::TMarketSimOptions options;
  options.ItemsPerShop = items;
  options.PicturesPerItem = 2;
  options.DescKb = 2;
  options.ExtraArgs = {"--large-every", "0"};
  test::TMarketSim sim(options);
  test::TCliRunner cli;
  ASSERT_TRUE(cli.UseMarketSim(sim)) << cli.Out;
  const std::vector<std::string> ids = sim.Catalogue().at(0).ItemIds;
  ASSERT_EQ(ids.size(), static_cast<size_t>(items));
  ASSERT_TRUE(sim.Control(kFaults));
  // The counters are reset after setup so that requests and faults cover only the load run.
  ASSERT_TRUE(sim.Control(R"({"reset_stats":true})"));

  std::vector<std::string> args = {"download", "--threads", "5"};
  args.insert(args.end(), ids.begin(), ids.end());
  test::TChildProcess run(test::CliArgv(cli.Home(), cli.Data(), args), cli.Home() / "load.out");
  const int status = run.Wait(std::chrono::minutes(30));
  ASSERT_NE(status, -1) << "the run hung";
  EXPECT_LE(status, 1) << "the run crashed\n" << run.Output();
  // Read right after the first run, before the retry adds requests of its own.
  const long long requests = Stat(sim, "requests"), faults = Stat(sim, "faults_applied");

  const auto lines = TaskLines(run.Output());
  std::vector<std::string> failed;
  for (const auto& id : ids) {
    auto it = lines.find(id);
    ASSERT_NE(it, lines.end()) << "task " << id << " was lost";
    // Each item needs exactly one line: a missing or repeated task line fails here.
    ASSERT_EQ(it->second.size(), 1u) << id;
    const TTaskLine& t = it->second[0];
    EXPECT_TRUE(t.Status == "下载完成" || t.Status == "下载错误") << id << " " << t.Status;
    EXPECT_FALSE(t.Remark.empty()) << id;
    if (t.Status == "下载错误") failed.push_back(id);
  }
  // The exit status must be 0 when no task failed and 1 otherwise.
  EXPECT_EQ(status, failed.empty() ? 0 : 1);
  EXPECT_GT(faults, 0);
  test::TStoreState state = test::ReadStoreState(cli.Data() / "Data.db", 3);
  EXPECT_EQ(state.Integrity, "ok");
  EXPECT_TRUE(state.PartialItems.empty());
  // For example, 100 items with 4 failed must leave exactly 96 complete, while the empty
  // PartialItems means failed items hold no picture rows at all.
  EXPECT_EQ(state.CompleteItems, items - static_cast<int>(failed.size()));

  // With the faults cleared, the retry of only the failed identifiers must exit 0 and bring the
  // complete count up to every item.
  ASSERT_TRUE(sim.Control(R"({"clear_faults":true})"));
  if (!failed.empty()) {
    args = {"download", "--threads", "5"};
    args.insert(args.end(), failed.begin(), failed.end());
    test::TChildProcess again(test::CliArgv(cli.Home(), cli.Data(), args),
                              cli.Home() / "again.out");
    EXPECT_EQ(again.Wait(std::chrono::minutes(10)), 0) << again.Output();
  }
  state = test::ReadStoreState(cli.Data() / "Data.db", 3);
  EXPECT_EQ(state.CompleteItems, items);

  std::cout << "fault load: " << items << " items, " << requests << " requests, " << faults
            << " faults injected, " << failed.size() << " tasks failed (all completed by the "
            << "second run), peak memory " << run.PeakKib() / 1024 << " MiB" << std::endl;
  RecordProperty("items", items);
  RecordProperty("requests", static_cast<int>(requests));
  RecordProperty("faults", static_cast<int>(faults));
  RecordProperty("failed_tasks", static_cast<int>(failed.size()));
  RecordProperty("peak_kib", static_cast<int>(run.PeakKib()));
}
