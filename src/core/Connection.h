#pragma once
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "core/WalCheckpointer.h"

namespace vistrel {

// The database connection the data module owns and its queries share.
class TConnection {
 public:
  // Opens (creating when missing) the file. Throws SQLite::Exception when the file cannot be
  // opened or is not a database. `quiet` holds the commits back while the log is copied to its
  // end (see TWalCheckpointer).
  void Open(const std::string& file, TWalCheckpointer::TQuietRun quiet = {});
  void Close();
  // A prepared statement for `sql`, kept for the next use; reset and without bindings. The
  // reference holds until the next call: use it to the end before preparing another.
  SQLite::Statement& Prepared(const std::string& sql);
  bool Connected() const { return FDb != nullptr; }
  // Log checkpoints run in the background so far, for tests; 0 when the file has no log.
  int BackgroundCheckpoints() const { return FCheckpointer ? FCheckpointer->Completed() : 0; }
  // Of them, those that copied the log to its end with the commits held back.
  int QuietCheckpoints() const { return FCheckpointer ? FCheckpointer->CompletedQuiet() : 0; }
  // Throws std::logic_error when not connected.
  SQLite::Database& Db();
  const std::string& FileName() const { return FFile; }

 private:
  std::unique_ptr<SQLite::Database> FDb;
  // Declared after FDb, so destroyed before it, the checkpointer first.
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> FStatements;
  std::unique_ptr<TWalCheckpointer> FCheckpointer;
  std::string FFile;
};

}  // namespace vistrel
