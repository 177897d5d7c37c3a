#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace vistrel {

// Copies a database's write-ahead log back into the file on a thread and a connection of its
// own, so that a commit on the main thread rarely waits for the copy and its disk flush. It
// takes the place of the connection's automatic checkpoint: the thread copies each time the
// commits have added `pages` pages to the log; when the log reaches ten times that (commits
// without a pause never let it start again), the committing connection copies the rest.
class TWalCheckpointer {
 public:
  // Hooks the commits of `db`, a connection to `file` that must outlive this object.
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
  // Touched by the committing connection's thread only.
  int FLastPages = 0;
  int FNewPages = 0;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  bool FPending = false;
  bool FStop = false;
  int FCompleted = 0;
  std::thread FThread;
};

}  // namespace vistrel
