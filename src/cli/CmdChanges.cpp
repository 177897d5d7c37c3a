/*
 * Adds the "changes" command, which lists the changes downloads found in stored items. The
 * callback checks --since, opens the data store, asks TItemHistory for the rows that match the
 * filter, and prints them as a tab-separated table or one JSON array. A bad date sets the usage
 * status, and a failed read sets the failure status. Both print a message on stderr.
 */
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <iostream>
#include <regex>
#include <vector>

#include "cli/Commands.h"
#include "core/dmData.h"
#include "store/ItemHistory.h"

namespace vistrel::cli {
namespace {

// Text values are written with their length, so embedded NULs and non-ASCII bytes pass through
// whole. ItemID is the only field written as a JSON number.
void PrintJson(const std::vector<TItemChange>& rows) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  auto text = [&w](const char* key, const std::string& value) {
    w.Key(key);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
  };
  w.StartArray();
  for (const auto& r : rows) {
    w.StartObject();
    w.Key("ItemID");
    w.Int(r.ItemID);
    text("num_iid", r.num_iid);
    text("title", r.Title);
    text("time", r.ChangeTime);
    text("field", r.Field);
    text("old", r.OldValue);
    text("new", r.NewValue);
    w.EndObject();
  }
  w.EndArray();
  std::cout << buffer.GetString() << std::endl;
}

// The first line is a header. Each change then gets one tab-separated line, with old and new
// values joined by an arrow.
void PrintTable(const std::vector<TItemChange>& rows) {
  std::cout << "时间\t数字ID\t宝贝名称\t变化项\t原值 → 新值\n";
  for (const auto& r : rows)
    std::cout << r.ChangeTime << '\t' << r.num_iid << '\t' << r.Title << '\t' << r.Field << '\t'
              << r.OldValue << " → " << r.NewValue << '\n';
  std::cout << std::flush;
}

}  // namespace

static TCommandRegistrar registrar("changes", [](CLI::App& app, TCliContext& ctx) {
  // The options live in static storage because CLI11 keeps references to them until the callback
  // runs, after this lambda has returned.
  static TChangeFilter filter;
  static bool json = false;
  auto* cmd = app.add_subcommand(
      "changes", "What downloads found changed in stored items, newest first");
  cmd->add_option("--since", filter.Since, "Only changes from this day on (yyyy-MM-dd)");
  cmd->add_option("--ids", filter.Ids, "Only the changes of these items (numeric ids)");
  cmd->add_flag("--json", json, "One JSON array of objects");
  cmd->callback([&ctx] {
    // Accepts a day with an optional hour:minute and optional seconds, for example "2020-01-31" or
    // "2020-01-31 08:30". A value such as "31.01.2020" fails and sets the usage status.
    static const std::regex kDay(R"(\d{4}-\d\d-\d\d( \d\d:\d\d(:\d\d)?)?)");
    if (!filter.Since.empty() && !std::regex_match(filter.Since, kDay)) {
      std::cerr << "vistrel-cli: --since 需要日期 yyyy-MM-dd：" << filter.Since << std::endl;
      ctx.ExitCode = kExitUsage;
      return;
    }
    if (!OpenDataOrFail(ctx)) return;
    TItemHistory history(*dmData);
    std::vector<TItemChange> rows;
    if (!history.Changes(filter, rows)) {
      std::cerr << "vistrel-cli: 读取变化记录失败：" << history.LastError() << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    // An empty result prints just the header line, or "[]" with --json.
    json ? PrintJson(rows) : PrintTable(rows);
  });
});

}  // namespace vistrel::cli
