#include "core/Connection.h"

#include <stdexcept>

namespace vistrel {

void TConnection::Open(const std::string& file) {
  FDb.reset();
  auto db = std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // Reading the schema fails at once on a file that is not a database, before anything writes.
  db->exec("SELECT count(*) FROM sqlite_master");
  db->setBusyTimeout(5000);
  db->exec("PRAGMA journal_mode=WAL");
  db->exec("PRAGMA synchronous=NORMAL");
  db->exec("PRAGMA foreign_keys=ON");
  FDb = std::move(db);
  FFile = file;
}

SQLite::Database& TConnection::Db() {
  if (!FDb) throw std::logic_error("database not connected");
  return *FDb;
}

}  // namespace vistrel
