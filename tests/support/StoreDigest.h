#pragma once
// What a download left in a store, written out so that two downloads of the same catalogue
// compare as text: every item row, every picture row and description picture row with the
// bytes of its file, without what differs from one download to the next by design (row keys,
// fresh file names, dates). Header only: the download benchmark uses it as well.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace vistrel::test {

inline std::string DigestFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "missing";
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

// One line per row, sorted; `itemFolder` and `descFolder` end with a separator.
inline std::string StoreDigest(SQLite::Database& db, const std::string& itemFolder,
                               const std::string& descFolder) {
  std::set<std::string> lines;
  SQLite::Statement items(db, "select * from tItem");
  while (items.executeStep()) {
    std::string line = "item";
    for (int c = 0; c < items.getColumnCount(); ++c) {
      const std::string name = items.getColumnName(c);
      if (name == "ItemID" || name == "LoadTime") continue;
      line += "|" + name + "=" + items.getColumn(c).getString();
    }
    lines.insert(line);
  }
  SQLite::Statement pictures(
      db,
      "select p.num_iid, p.ImgType, p.position, p.id, p.url, p.IsLoadOk, p.properties, "
      "p.FileName, i.num_iid from tImgInfo p left join tItem i on i.ItemID = p.ItemID");
  while (pictures.executeStep()) {
    std::string line = "picture";
    for (int c = 0; c < 7; ++c) line += "|" + pictures.getColumn(c).getString();
    line += "|item " + pictures.getColumn(8).getString();
    line += "|" + DigestFileBytes(itemFolder + pictures.getColumn(7).getString() + ".tbi");
    lines.insert(line);
  }
  SQLite::Statement desc(db, "select num_iid, url, FileName from tDescImg");
  while (desc.executeStep())
    lines.insert("desc|" + desc.getColumn(0).getString() + "|" + desc.getColumn(1).getString() +
                 "|" + DigestFileBytes(descFolder + desc.getColumn(2).getString()));
  std::string digest;
  for (const auto& line : lines) digest += line + "\n";
  return digest;
}

}  // namespace vistrel::test
