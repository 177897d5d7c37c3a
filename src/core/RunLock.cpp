#include "core/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vistrel {

TRunLock::~TRunLock() { Release(); }

TRunLock::TResult TRunLock::Acquire(const std::filesystem::path& lockFile, bool wait) {
  Release();
  // Never follow a link planted under the lock file's name.
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return TResult::Unavailable;
  int rc;
  while ((rc = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return err == EWOULDBLOCK ? TResult::Taken : TResult::Unavailable;
  }
  FFd = fd;
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    // Only for the message of a run turned away: a short write changes nothing else.
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  return TResult::Acquired;
}

void TRunLock::Release() {
  if (FFd < 0) return;
  // Emptied first: a stale number must not name an unrelated process later.
  [[maybe_unused]] const int truncated = ::ftruncate(FFd, 0);
  ::flock(FFd, LOCK_UN);
  ::close(FFd);
  FFd = -1;
}

pid_t TRunLock::Holder(const std::filesystem::path& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  long pid = 0;
  for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = pid * 10 + (text[i] - '0');
    if (pid > 1 << 30) return 0;
  }
  return static_cast<pid_t>(pid);
}

}  // namespace vistrel
