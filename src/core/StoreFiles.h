#pragma once
#include <filesystem>

namespace vistrel {

// The files SQLite keeps for an open store: the database and its "-wal", "-shm" and "-journal"
// companions. POSIX locks belong to the process, not to a descriptor: closing any other
// descriptor of one of these files drops every lock SQLite holds on it, and another program
// then takes the log for stale and removes it while this one still writes into it. So nothing
// but SQLite may open them; file choosers and the like ask here first.
class TStoreFiles {
 public:
  // Called as a store is opened; a store stays listed for the life of the process.
  static void Add(const std::filesystem::path& database);
  // `file` is one of the listed stores' files (compared as absolute, normalised paths; a
  // file that does not exist yet counts too).
  static bool Contains(const std::filesystem::path& file);
  // The same for the open-call watch of debug builds: allocates nothing unless the file's
  // name begins with a listed store's name, and never throws.
  static bool ContainsPath(const char* path, const char* relativeTo) noexcept;
};

}  // namespace vistrel
