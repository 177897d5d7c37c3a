/*
 * Reads a watch file into checked entries. Read first checks the path (missing, a folder, or
 * larger than kMaxBytes), reads it whole, cuts it at each '\n' and passes every line to ParseLine,
 * numbering lines from 1. A bad line adds a numbered problem text, and a good line with a shop
 * becomes an entry that keeps its line number. ParseLine splits fields with Fields, collects the
 * key=value pairs in a map, checks the required keys and sets the mode flags through SetMode.
 */
#include "download/WatchFile.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "core/AtomicFile.h"
#include "core/CommonFuncs.h"
#include "core/TextCodec.h"

namespace vistrel {
namespace {

constexpr const char* kModes = "new、refresh 或 new+refresh";

// Cuts at every ';' and tab and trims each piece. The loop runs to i == size so the last field is
// pushed too, and empty pieces are kept: "a=1;;b=2" gives "a=1", "" and "b=2".
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != ';' && line[i] != '\t') continue;
    fields.push_back(TrimStr(line.substr(start, i - start)));
    start = i + 1;
  }
  return fields;
}

// Accepts only these four exact spellings. It only sets flags, so it relies on ParseLine having
// reset the entry; on false neither flag is changed.
bool SetMode(const std::string& mode, TWatchEntry& entry) {
  if (mode == "new") {
    entry.OnlyNew = true;
  } else if (mode == "refresh") {
    entry.Refresh = true;
  } else if (mode == "new+refresh" || mode == "refresh+new") {
    entry.OnlyNew = entry.Refresh = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool TWatchFile::ParseLine(const std::string& line, TWatchEntry& entry, std::string& why) {
  // Resets the entry so a failed, blank or comment line comes back with an empty Nick, which is
  // how Read tells them apart from real entries.
  entry = {};
  if (!IsValidUtf8(line)) {
    why = "不是 UTF-8 文本";
    return false;
  }
  const std::string text = TrimStr(line);
  // Trimming comes first, so an indented '#' line is also a comment.
  if (text.empty() || text[0] == '#') return true;
  std::map<std::string, std::string> values;
  for (const std::string& field : Fields(text)) {
    if (field.empty()) continue;  // "a=1;;b=2" or a closing ';'
    const size_t eq = field.find('=');
    if (eq == std::string::npos) {
      why = "“" + field + "” 不是 键=值 的形式";
      return false;
    }
    // The split is at the first '=', so a value may itself contain '='; blanks around key and
    // value are trimmed.
    const std::string key = TrimStr(field.substr(0, eq)), value = TrimStr(field.substr(eq + 1));
    if (key != "shop" && key != "keyword" && key != "mode" && key != "tag") {
      why = "不认识的键 “" + key + "”（可用的键：shop、keyword、mode、tag）";
      return false;
    }
    if (values.count(key)) {
      why = key + " 出现了两次";
      return false;
    }
    if (value.empty()) {
      why = key + " 的值是空的";
      return false;
    }
    values[key] = value;
  }
  if (!values.count("shop")) {
    why = "缺少 shop（店铺帐号）";
    return false;
  }
  if (!values.count("mode")) {
    why = std::string("缺少 mode（") + kModes + "）";
    return false;
  }
  if (!SetMode(values["mode"], entry)) {
    why = "mode 的值 “" + values["mode"] + "” 不对，应为 " + kModes;
    return false;
  }
  // A keyword passes only when OnlyNew is set, that is, with mode new or new+refresh.
  if (!entry.OnlyNew && values.count("keyword")) {
    why = "keyword 只用于查找新宝贝，mode=refresh 时不能给";
    return false;
  }
  // operator[] yields an empty string for an absent key, so Keyword and Tag stay empty when they
  // are not given.
  entry.Nick = values["shop"];
  entry.Keyword = values["keyword"];
  entry.Tag = values["tag"];
  return true;
}

TWatchFile::TRead TWatchFile::Read(const std::filesystem::path& file) {
  Entries.clear();
  Problems.clear();
  Error.clear();
  std::error_code ec;
  // A failing existence check is not reported as Missing; it falls through to the reading steps.
  if (!std::filesystem::exists(file, ec) && !ec) return TRead::Missing;
  if (std::filesystem::is_directory(file, ec)) {
    Error = "这是一个文件夹，不是文件";
    return TRead::Unreadable;
  }
  const auto size = std::filesystem::file_size(file, ec);
  // When the size cannot be taken (ec set), the read goes ahead anyway.
  if (!ec && size > kMaxBytes) {
    Error = "文件太大（超过 1 MiB），不像监视文件";
    return TRead::Unreadable;
  }
  std::string data;
  // Clears errno so a reason left by ReadWholeFile is not mixed up with an older one; zero gives
  // the generic text.
  errno = 0;
  if (!ReadWholeFile(file, data)) {
    Error = errno ? std::strerror(errno) : "无法读取";
    return TRead::Unreadable;
  }
  int number = 0;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    // The loop stops once start reaches the size, so a closing '\n' adds no empty extra line.
    start = end + 1;
    ++number;
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a BOM
    TWatchEntry entry;
    std::string why;
    if (!ParseLine(line, entry, why)) {
      Problems.push_back(file.string() + " 第 " + std::to_string(number) + " 行：" + why);
    } else if (!entry.Nick.empty()) {
      entry.Line = number;
      Entries.push_back(std::move(entry));
    }
  }
  return TRead::Read;
}

}  // namespace vistrel
