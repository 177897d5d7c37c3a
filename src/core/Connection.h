#pragma once
#include <SQLiteCpp/Database.h>

#include <memory>
#include <string>

namespace vistrel {

// The database connection the data module owns and its queries share.
class TConnection {
 public:
  // Opens (creating when missing) the file. Throws SQLite::Exception when the file cannot be
  // opened or is not a database.
  void Open(const std::string& file);
  void Close() { FDb.reset(); }
  bool Connected() const { return FDb != nullptr; }
  // Throws std::logic_error when not connected.
  SQLite::Database& Db();
  const std::string& FileName() const { return FFile; }

 private:
  std::unique_ptr<SQLite::Database> FDb;
  std::string FFile;
};

}  // namespace vistrel
