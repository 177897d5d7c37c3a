#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace vistrel {

// Copies a database's write-ahead log back into the file on a thread and a connection of its
// own, so that a commit on the main thread rarely waits for the copy and its disk flush. It
// takes the place of the connection's automatic checkpoint: the thread copies each time the
// commits have added `pages` pages to the log. Commits without a pause never let the log start
// again (each copy ends behind the newest commit), so once it holds four times that, the thread
// copies the rest while `quiet` holds the commits back, and the next commit writes the log from
// its beginning. Only when that cannot be done and the log reaches ten times the mark does the
// committing connection copy the rest itself, disk flushes and all.
class TWalCheckpointer {
 public:
  // Runs a function while the connection's owner makes no commit; false when it could not.
  using TQuietRun = std::function<bool(const std::function<void()>&)>;

  // Hooks the commits of `db`, a connection to `file` that must outlive this object.
  TWalCheckpointer(sqlite3* db, std::string file, int pages, TQuietRun quiet = {});
  // Unhooks and stops the thread; a checkpoint under way finishes first.
  ~TWalCheckpointer();
  TWalCheckpointer(const TWalCheckpointer&) = delete;
  TWalCheckpointer& operator=(const TWalCheckpointer&) = delete;

  // Checkpoints the thread has run, for tests.
  int Completed() const;
  // Of them, those that copied the rest while the commits were held back, for tests.
  int CompletedQuiet() const;

 private:
  static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
  void Request(bool quiet);
  void Run();

  sqlite3* const FDb;
  const std::string FFile;
  const int FPages;
  const TQuietRun FQuiet;
  // Touched by the committing connection's thread only.
  int FLastPages = 0;
  int FNewPages = 0;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  bool FPending = false;
  bool FPendingQuiet = false;
  bool FStop = false;
  int FCompleted = 0;
  int FCompletedQuiet = 0;
  std::thread FThread;
};

}  // namespace vistrel
