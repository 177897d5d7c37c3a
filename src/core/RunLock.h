#pragma once
#include <sys/types.h>

#include <filesystem>

namespace vistrel {

// One run at a time of a job over a data folder: an advisory lock (flock) on a lock file of
// its own, which holds the holder's process id for the message of the one turned away. Never
// a lock on the store's own files: SQLite's locks on those would be dropped (StoreFiles.h).
// The lock goes with the process, so a crashed run never blocks the next one.
class TRunLock {
 public:
  enum class TResult { Acquired, Taken, Unavailable };

  TRunLock() = default;
  ~TRunLock();
  TRunLock(const TRunLock&) = delete;
  TRunLock& operator=(const TRunLock&) = delete;

  // Taken when another holder (another process, or another TRunLock of this one) has it;
  // `wait` then blocks until it is free. Unavailable (errno set) when the lock file cannot be
  // opened or made.
  TResult Acquire(const std::filesystem::path& lockFile, bool wait = false);
  void Release();
  bool Held() const { return FFd >= 0; }

  // The process id the holder wrote into the lock file; 0 when unknown (no holder, or it has
  // not written it yet).
  static pid_t Holder(const std::filesystem::path& lockFile);

 private:
  int FFd = -1;
};

}  // namespace vistrel
