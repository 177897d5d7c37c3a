#include "download/TaskListFile.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "core/AtomicFile.h"
#include "download/ItemClsList.h"

namespace vistrel {
namespace {

constexpr const char* kFormat = "vistrel-tasks";
constexpr int kVersion = 1;

using TWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void Put(TWriter& w, const char* name, const std::string& value) {
  w.Key(name);
  w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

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

bool Status(const rapidjson::Value& task, int32_t& out) {
  auto it = task.FindMember("GetSt");
  if (it == task.MemberEnd()) return true;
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
  doc.Parse(json.data(), json.size());
  if (doc.HasParseError())
    return Fail(error, "不是任务列表文件：JSON 在第 " + std::to_string(doc.GetErrorOffset()) +
                           " 字节处有误（" + rapidjson::GetParseError_En(doc.GetParseError()) +
                           "）");
  if (!doc.IsObject()) return Fail(error, "不是任务列表文件");
  auto format = doc.FindMember("format");
  if (format == doc.MemberEnd() || !format->value.IsString() ||
      format->value.GetString() != std::string(kFormat))
    return Fail(error, "不是任务列表文件");
  auto version = doc.FindMember("version");
  if (version != doc.MemberEnd() && (!version->value.IsInt() || version->value.GetInt() > kVersion))
    return Fail(error, "任务列表文件的版本比本程序新，请升级程序");
  auto list = doc.FindMember("tasks");
  if (list == doc.MemberEnd() || !list->value.IsArray())
    return Fail(error, "任务列表文件没有任务表（tasks）");

  std::vector<TSavedTask> read;
  read.reserve(list->value.Size());
  for (const rapidjson::Value& v : list->value.GetArray()) {
    const std::string where = "第 " + std::to_string(read.size() + 1) + " 个任务";
    if (!v.IsObject()) return Fail(error, where + "不是一个对象");
    TSavedTask t;
    t.Title = "未知";
    if (!Text(v, "Num_iid", t.Num_iid) || t.Num_iid.empty())
      return Fail(error, where + "没有数字ID（Num_iid）");
    if (!Text(v, "Title", t.Title) || !Text(v, "ItemTag", t.ItemTag) ||
        !Text(v, "Remark", t.Remark) || !Flag(v, "IsLoadImgA", t.IsLoadImgA) ||
        !Flag(v, "IsLoadImgB", t.IsLoadImgB) || !Status(v, t.GetSt))
      return Fail(error, where + "（" + t.Num_iid + "）有不正确的值");
    read.push_back(std::move(t));
  }
  tasks = std::move(read);
  return true;
}

}  // namespace vistrel
