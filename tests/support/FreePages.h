#pragma once
#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <string>

namespace vistrel::test {

// Adds about `usedPages` pages of rows to a store file and leaves about `freePages` free pages
// in it, as deleted items would; through a connection of its own, folded back into the file.
inline void LeaveFreePages(const std::filesystem::path& file, int freePages, int usedPages = 0) {
  SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
  db.exec("BEGIN");
  SQLite::Statement insert(db, "insert into tSetSys(cKey,cValue) values(?, ?)");
  const std::string filler(3500, 'x');  // under a 4 KiB page: one page a row
  for (int i = 0; i < usedPages + freePages; ++i) {
    insert.bind(1, (i < usedPages ? "kept" : "filler") + std::to_string(i));
    insert.bind(2, filler);
    insert.exec();
    insert.reset();
  }
  db.exec("COMMIT");
  db.exec("delete from tSetSys where cKey like 'filler%'");
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace vistrel::test
