#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace vistrel {

// Copies a database's write-ahead log back into the file on a thread and a connection of its
// own, so that a commit on the main thread never waits for the copy and its disk flush. It
// takes the place of the connection's automatic checkpoint; should the thread fall far behind
// (a reader holding old pages, say), the committing connection checkpoints itself again.
class TWalCheckpointer {
 public:
  // Hooks the commits of `db` (a connection to `file`, which must outlive this object) and
  // checkpoints whenever a commit leaves at least `pages` pages in the log.
  TWalCheckpointer(sqlite3* db, std::string file, int pages);
  // Unhooks and stops the thread; a checkpoint under way finishes first.
  ~TWalCheckpointer();
  TWalCheckpointer(const TWalCheckpointer&) = delete;
  TWalCheckpointer& operator=(const TWalCheckpointer&) = delete;

  // Checkpoints the thread has run, for tests.
  int Completed() const;

 private:
  static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
  void Request();
  void Run();

  sqlite3* const FDb;
  const std::string FFile;
  const int FPages;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  bool FPending = false;
  bool FStop = false;
  int FCompleted = 0;
  std::thread FThread;
};

}  // namespace vistrel
