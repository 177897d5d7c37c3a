/*
 * Copies a regular file into a newly created target with copy_file_range, and falls back to a
 * read-and-write loop only when the kernel refused before any byte moved. Each descriptor lives in
 * a small owner that closes it on every return, so no early exit leaves one open. The target's
 * explicit Close is the last step, and its result decides success. Once the target exists, any
 * failure unlinks it, so no partial copy remains.
 */
#include "export/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vistrel {
namespace {

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  // close() reports late write errors (NFS, quotas); they fail the copy.
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

// write may take fewer bytes than asked, so the loop advances through the buffer. An interrupted
// call is retried, and a zero return counts as failure so the loop cannot spin forever.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CopyByReadWrite(int in, int out) {
  // Each read takes at most 64 KiB, held on the stack.
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A read of zero bytes is end of file, the only successful exit.
    if (n == 0) return true;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
  }
}

// False with errno set; `unsupported` when nothing was copied because the file systems cannot.
bool CopyByRange(int in, int out, off_t size, bool& unsupported) {
  unsupported = false;
  off_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - done), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Only a refusal before any byte was copied allows the fallback; a failure after a partial
      // copy is a plain error.
      unsupported = done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                                  errno == EINVAL);
      return false;
    }
    if (n == 0) break;  // the source shrank meanwhile; the rest is not there to copy
    done += n;
  }
  return true;
}

}  // namespace

TCopyResult CopyFileInKernel(const std::string& source, const std::string& target,
                             std::string* error, std::uintmax_t copyUpTo) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return TCopyResult::Failed;
  };
  TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0 && errno == ENOENT) return TCopyResult::NoSource;
  if (in.Get() < 0) return fail("cannot open the source");
  struct stat st {};
  if (::fstat(in.Get(), &st) != 0) return fail("cannot read the source");
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return fail("the source is not a file");
  }
  // This is checked before the target is opened, so a source that is too large never creates the
  // target.
  if (static_cast<std::uintmax_t>(st.st_size) > copyUpTo) return TCopyResult::Larger;
  // O_EXCL makes an existing target fail with EEXIST instead of being overwritten. The mode keeps
  // only the source's permission bits.
  TFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
  if (out.Get() < 0 && errno == EEXIST) return TCopyResult::TargetExists;
  if (out.Get() < 0) return fail("cannot create the copy");
  bool unsupported = false;
  bool ok = CopyByRange(in.Get(), out.Get(), st.st_size, unsupported);
  if (!ok && unsupported) ok = CopyByReadWrite(in.Get(), out.Get());
  if (ok) ok = out.Close();
  if (ok) return TCopyResult::Copied;
  // fail runs before unlink so that `error` describes the copy's errno, not the unlink's.
  fail("cannot write the copy");
  ::unlink(target.c_str());
  return TCopyResult::Failed;
}

}  // namespace vistrel
