#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {

// One shop to look after on a schedule: its new items, its stored items downloaded again, or
// both.
struct TWatchEntry {
  int Line = 0;         // where it stands in its file, from 1
  std::string Nick;     // the shop's account
  std::string Keyword;  // narrows the search for new items
  std::string Tag;      // tag of new items; with refresh, only the stored items of this tag
  bool OnlyNew = false;
  bool Refresh = false;
};

// The watch file, `watch.conf` in the home folder: one shop a line, fields separated by ';'
// (or tabs), each `key=value` with blanks around them ignored; blank lines and lines starting
// with '#' are skipped:
//   shop=NICK; mode=new|refresh|new+refresh [; keyword=K] [; tag=T]
class TWatchFile {
 public:
  static constexpr const char* kFileName = "watch.conf";
  // Far more than any list of shops; a bigger file is something else.
  static constexpr size_t kMaxBytes = 1 << 20;

  enum class TRead { Read, Missing, Unreadable };

  // Reads and checks the whole file. Read: Entries holds every entry and Problems one text per
  // bad line ("FILE 第 N 行：why"); a file with any problem is meant to run nothing. Otherwise
  // Error says why it could not be read.
  TRead Read(const std::filesystem::path& file);

  // One line: true with the entry (Nick empty for a blank or comment line), or false with why.
  static bool ParseLine(const std::string& line, TWatchEntry& entry, std::string& why);

  std::vector<TWatchEntry> Entries;
  std::vector<std::string> Problems;
  std::string Error;
};

}  // namespace vistrel
