#pragma once
#include <filesystem>
#include <string>

namespace vistrel {

// One running copy per program file: an advisory lock (flock) on a file named by the MD5 of the
// program file's full path. Copies of the program in other folders get other names and run side
// by side. The lock goes with the process, so a crashed copy never blocks the next start.
class TSingleInstance {
 public:
  enum class TResult { Acquired, Taken, Unavailable };

  TSingleInstance() = default;
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // "Vistrel-" + StrToMd5Hex(programFile) + ".lock" in `folder` (default: the user's runtime
  // folder, else the system's temporary folder).
  static std::filesystem::path LockFileFor(const std::string& programFile,
                                           const std::filesystem::path& folder = {});

  // Taken when another process (or another holder in this one) has the lock. Unavailable when
  // the lock file cannot be opened; the program then starts without the check.
  TResult Acquire(const std::filesystem::path& lockFile);
  void Release();
  bool Held() const { return FFd >= 0; }

 private:
  int FFd = -1;
};

}  // namespace vistrel
