#pragma once

namespace SQLite {
class Database;
}  // namespace SQLite

namespace vistrel {

class TConnection;

// The schema version this program writes into the database (PRAGMA user_version).
constexpr int kSchemaVersion = 5;

// Creates every missing table and index inside one transaction and records the schema
// version. Throws SQLite::Exception on failure; the transaction then leaves nothing behind.
void EnsureSchema(TConnection& connection);

// A database that another program made: tables of its own, none of ours, no schema version.
// Ours would be added beside its tables only when the user agrees.
bool IsOtherProgramsDatabase(SQLite::Database& db);

}  // namespace vistrel
