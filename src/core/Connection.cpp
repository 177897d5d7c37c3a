#include "core/Connection.h"

#include <filesystem>
#include <stdexcept>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include "core/StoreFiles.h"

namespace vistrel {

void TConnection::Open(const std::string& file, TWalCheckpointer::TQuietRun quiet) {
  Close();
  // SQLite takes a file shorter than a page for an empty database and writes a fresh one over
  // it; a longer one it checks itself. The size only: opening the file here would drop the
  // locks SQLite holds on it (see StoreFiles.h).
  {
    constexpr std::uintmax_t kSmallestPage = 512;
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    if (!ec && bytes > 0 && bytes < kSmallestPage)
      throw SQLite::Exception(file + ": file is not a database", SQLITE_NOTADB);
  }
  TStoreFiles::Add(file);
  auto db = std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // Before the first read: another program closing the store holds it for its last checkpoint
  // for a moment, and a read then would fail at once instead of waiting.
  db->setBusyTimeout(5000);
  // Reading the schema fails at once on a file that is not a database, before anything writes.
  db->exec("SELECT count(*) FROM sqlite_master");
  const bool wal = db->execAndGet("PRAGMA journal_mode=WAL").getString() == "wal";
  db->exec("PRAGMA synchronous=NORMAL");
  db->exec("PRAGMA foreign_keys=ON");
  FDb = std::move(db);
  FFile = file;
  // SQLite's own mark, in pages of the log. The database's own name: the working folder may
  // change.
  constexpr int kCheckpointPages = 1000;
  if (wal)
    FCheckpointer = std::make_unique<TWalCheckpointer>(FDb->getHandle(), FDb->getFilename(),
                                                       kCheckpointPages, std::move(quiet));
}

void TConnection::Close() {
  // The checkpointer's connection goes first, so that closing this one, the last, copies and
  // removes the log. Statements must go before the connection they were prepared on.
  FCheckpointer.reset();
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
