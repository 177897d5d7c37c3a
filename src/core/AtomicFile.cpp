#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vistrel {

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& data, unsigned mode,
                         std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + path.string() + ": " + std::strerror(errno);
    return false;
  };
  std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::string tmpl = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return fail("cannot create a temporary file");
  fchmod(fd, mode);
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      unlink(tmpl.c_str());
      return fail("cannot write");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    unlink(tmpl.c_str());
    return fail("cannot write");
  }
  if (rename(tmpl.c_str(), path.c_str()) != 0) {
    unlink(tmpl.c_str());
    return fail("cannot replace");
  }
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace vistrel
