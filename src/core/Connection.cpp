#include "core/Connection.h"

#include <stdexcept>

namespace vistrel {

void TConnection::Open(const std::string& file) {
  Close();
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

void TConnection::Close() {
  // Statements must go before the connection they were prepared on.
  FStatements.clear();
  FDb.reset();
}

SQLite::Statement& TConnection::Prepared(const std::string& sql) {
  // Preparing costs more than running most of our statements. Texts built with values in them
  // would fill the cache, so it starts afresh past a bound.
  constexpr size_t kMaxStatements = 200;
  if (FStatements.size() >= kMaxStatements && !FStatements.count(sql)) FStatements.clear();
  auto& slot = FStatements[sql];
  if (!slot) slot = std::make_unique<SQLite::Statement>(Db(), sql);
  slot->reset();
  slot->clearBindings();
  return *slot;
}

SQLite::Database& TConnection::Db() {
  if (!FDb) throw std::logic_error("database not connected");
  return *FDb;
}

}  // namespace vistrel
