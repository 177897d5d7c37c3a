/*
 * Writes the task list as a JSON document and reads one back into TSavedTask values. Saving writes
 * each task in list order and hands the text to an atomic file write. Reading parses within the
 * kTaskListJson limits, checks the format tag and version, then checks every task. Identifiers
 * that are not item identifiers are gathered so that one message names them, and the caller's
 * vector is replaced only after the whole file has passed.
 */
#include "download/TaskListFile.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cstdio>

#include "core/AtomicFile.h"
#include "core/JsonLimits.h"
#include "download/ItemClsList.h"
#include "web/ItemWeb.h"

namespace vistrel {
namespace {

// Reading refuses a file with another format tag or a version above kVersion.
constexpr const char* kFormat = "vistrel-tasks";
constexpr int kVersion = 1;

using TWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void Put(TWriter& w, const char* name, const std::string& value) {
  w.Key(name);
  w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// Always returns false, so a caller can return its result directly; `error` may be null.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Reads one member that may be missing; false when it is there but of another kind.
bool Text(const rapidjson::Value& task, const char* name, std::string& out) {
  auto it = task.FindMember(name);
  if (it == task.MemberEnd()) return true;
  if (!it->value.IsString()) return false;
  out.assign(it->value.GetString(), it->value.GetStringLength());
  return true;
}

bool Flag(const rapidjson::Value& task, const char* name, bool& out) {
  auto it = task.FindMember(name);
  if (it == task.MemberEnd()) return true;
  if (!it->value.IsBool()) return false;
  out = it->value.GetBool();
  return true;
}

// An identifier as it stands in the file, quoted so that spaces show; control characters as
// \xNN and a long one cut short.
std::string Quoted(const std::string& id) {
  constexpr size_t kShown = 40;
  std::string shown;
  size_t end = std::min(id.size(), kShown);
  // Backs the cut off continuation bytes. If bytes 38 to 40 form one three-byte character, end
  // moves from 40 to 38, and that character is left out whole.
  while (end > 0 && end < id.size() && (static_cast<unsigned char>(id[end]) & 0xC0) == 0x80)
    --end;  // not inside a character
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(id[i]);
    // A tab, for example, is shown as \x09, so invisible characters in an identifier can be seen
    // in the message.
    if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += id[i];
    }
  }
  if (end < id.size()) shown += "…";
  return "“" + shown + "”";
}

bool Status(const rapidjson::Value& task, int32_t& out) {
  auto it = task.FindMember("GetSt");
  if (it == task.MemberEnd()) return true;
  // A status outside 0 to 3, or one that is not an integer, makes the task invalid.
  if (!it->value.IsInt() || it->value.GetInt() < 0 || it->value.GetInt() > 3) return false;
  out = it->value.GetInt();
  return true;
}

}  // namespace

std::string TaskListJson(const TItemClsList& tasks) {
  rapidjson::StringBuffer buffer;
  TWriter w(buffer);
  w.SetIndent(' ', 1);
  w.StartObject();
  Put(w, "format", kFormat);
  w.Key("version");
  w.Int(kVersion);
  w.Key("tasks");
  w.StartArray();
  for (int i = 0; i < tasks.Count(); ++i) {
    const tItemCls& t = tasks[i];
    w.StartObject();
    Put(w, "Num_iid", t.Num_iid());
    Put(w, "Title", t.Title());
    Put(w, "ItemTag", t.ItemTag());
    w.Key("IsLoadImgA");
    w.Bool(t.IsLoadImgA());
    w.Key("IsLoadImgB");
    w.Bool(t.IsLoadImgB());
    w.Key("GetSt");
    w.Int(t.GetSt());
    Put(w, "Remark", t.Remark());
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  // Appends a final newline after the closing brace.
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool SaveTaskList(const std::filesystem::path& path, const TItemClsList& tasks,
                  std::string* error) {
  return WriteFileAtomically(path, TaskListJson(tasks), 0644, error);
}

bool ReadTaskList(const std::filesystem::path& path, std::vector<TSavedTask>& tasks,
                  std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, text)) return Fail(error, "无法读取文件 " + path.string());
  return ParseTaskList(text, tasks, error);
}

bool ParseTaskList(const std::string& json, std::vector<TSavedTask>& tasks, std::string* error) {
  rapidjson::Document doc;
  std::string why;
  if (!ParseJsonWithin(doc, json, kTaskListJson, &why))
    return Fail(error, "不是任务列表文件：" + why);
  if (!doc.IsObject()) return Fail(error, "不是任务列表文件");
  auto format = doc.FindMember("format");
  if (format == doc.MemberEnd() || !format->value.IsString() ||
      format->value.GetString() != std::string(kFormat))
    return Fail(error, "不是任务列表文件");
  auto version = doc.FindMember("version");
  // A missing version is accepted. A version that is not an integer, or one above 1, is refused; 0
  // or a negative number passes.
  if (version != doc.MemberEnd() && (!version->value.IsInt() || version->value.GetInt() > kVersion))
    return Fail(error, "任务列表文件的版本比本程序新，请升级程序");
  auto list = doc.FindMember("tasks");
  if (list == doc.MemberEnd() || !list->value.IsArray())
    return Fail(error, "任务列表文件没有任务表（tasks）");

  std::vector<TSavedTask> read;
  read.reserve(list->value.Size());
  // Every identifier that is not an item's is named at once, so one look at the file mends
  // them all; none is trimmed or guessed at.
  constexpr int kNamed = 10;
  std::string notIds;
  int notIdCount = 0;
  for (const rapidjson::Value& v : list->value.GetArray()) {
    // Uses the 1-based position in the array, so the third element is "第 3 个任务".
    const std::string where = "第 " + std::to_string(read.size() + 1) + " 个任务";
    if (!v.IsObject()) return Fail(error, where + "不是一个对象");
    TSavedTask t;
    // The default is set before Text runs, so only a missing title keeps "未知"; an empty title in
    // the file replaces it.
    t.Title = "未知";
    // A missing or empty identifier fails at once, unlike a non-digit identifier, which is only
    // collected.
    if (!Text(v, "Num_iid", t.Num_iid) || t.Num_iid.empty())
      return Fail(error, where + "没有数字ID（Num_iid）");
    if (!Text(v, "Title", t.Title) || !Text(v, "ItemTag", t.ItemTag) ||
        !Text(v, "Remark", t.Remark) || !Flag(v, "IsLoadImgA", t.IsLoadImgA) ||
        !Flag(v, "IsLoadImgB", t.IsLoadImgB) || !Status(v, t.GetSt))
      return Fail(error, where + "（" + t.Num_iid + "）有不正确的值");
    if (!TItemWeb::IsItemId(t.Num_iid)) {
      // Every bad identifier is counted, but only the first ten are named. With 12 bad identifiers
      // the message says 12, names ten and ends with "，等".
      if (++notIdCount <= kNamed)
        notIds += (notIds.empty() ? "" : "，") + where + Quoted(t.Num_iid);
    }
    read.push_back(std::move(t));
  }
  if (notIdCount > 0)
    return Fail(error, "有 " + std::to_string(notIdCount) + " 个任务的数字ID不是宝贝的数字ID：" +
                           notIds + (notIdCount > kNamed ? "，等" : "") +
                           "（数字ID只能由数字组成，不能有空格或其他字符）");
  // This is the only place `tasks` is written.
  tasks = std::move(read);
  return true;
}

}  // namespace vistrel
