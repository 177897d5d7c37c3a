/*
 * Implements the per-program-file lock. LockFileFor derives the path, Acquire opens the file and
 * takes a non-blocking exclusive flock, and Release or the destructor drops it. An object holds at
 * most one descriptor, because Acquire releases the previous one first.
 */
#include "gui/main/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/Digest.h"

namespace vistrel {

TSingleInstance::~TSingleInstance() { Release(); }

std::filesystem::path TSingleInstance::LockFileFor(const std::string& programFile,
                                                   const std::filesystem::path& folder) {
  std::filesystem::path dir = folder;
  if (dir.empty()) {
    std::error_code ec;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::is_directory(runtime, ec))
      dir = runtime;
    else
      dir = std::filesystem::temp_directory_path(ec);
  }
  // The hex digest keeps the file name short and free of path separators, whatever the program
  // path contains.
  return dir / ("Vistrel-" + StrToMd5Hex(programFile) + ".lock");
}

TSingleInstance::TResult TSingleInstance::Acquire(const std::filesystem::path& lockFile) {
  Release();
  // The temporary folder is shared: never follow a link planted under our name.
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return TResult::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    // EWOULDBLOCK means someone else holds the lock; any other flock error counts as Unavailable.
    return err == EWOULDBLOCK ? TResult::Taken : TResult::Unavailable;
  }
  FFd = fd;
  return TResult::Acquired;
}

void TSingleInstance::Release() {
  if (FFd < 0) return;
  ::flock(FFd, LOCK_UN);
  ::close(FFd);
  FFd = -1;
}

}  // namespace vistrel
