/*
 * Writes a file through a hidden, flock-locked temporary file in the target's folder and renames
 * it over the target on Commit, so the target is either the old file or the whole new one. Writes
 * are buffered and flushed in blocks, and the first write error is kept until Commit. The expected
 * order is Open, any number of Write calls, then Commit or Discard; the destructor discards.
 * Whole-file reading and the sweep of stale temporary files, which tells a live writer's file from
 * a dead one's by that lock, sit beside it.
 */
#include "core/AtomicFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/StoreFiles.h"

namespace vistrel {
namespace fs = std::filesystem;
namespace {

// Write flushes once the buffer reaches this size, so memory stays near this bound whatever the
// file's size.
constexpr size_t kFlushBytes = 256 * 1024;
constexpr size_t kRandomChars = 6;  // the XXXXXX of mkstemp

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return strncasecmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ".NAME<extension>.XXXXXX" with a NAME of at least one character.
bool IsTempNameOf(std::string_view name, std::string_view extension) {
  // The shortest accepted name is "." + one NAME character + extension + "." + six random
  // characters: 13 characters for ".csv", as in ".a.csv.Ab12Cd".
  if (name.size() < 1 + 1 + extension.size() + 1 + kRandomChars || name[0] != '.') return false;
  std::string_view random = name.substr(name.size() - kRandomChars);
  for (char c : random)
    if (!IsAlnum(c)) return false;
  std::string_view stem = name.substr(0, name.size() - kRandomChars);
  return stem.back() == '.' && EndsWithNoCase(stem.substr(0, stem.size() - 1), extension);
}

}  // namespace

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Open(const fs::path& path, unsigned mode, std::string* error) {
  // A second Open on the same object first drops the previous temporary file.
  Discard();
  // Renamed over the store, the file would take its place under SQLite's feet.
  if (TStoreFiles::Contains(path)) {
    if (error) *error = path.string().append(" 是本程序的数据库文件，不能写入");
    return false;
  }
  // A bare file name has no parent, so the temporary file goes to the current folder; it stays in
  // the target's folder so that rename does not cross file systems.
  fs::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::string tmpl = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkostemp replaces the XXXXXX in tmpl in place, so tmpl holds the real name afterwards;
  // O_CLOEXEC keeps the descriptor out of child processes.
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = ErrnoText(tmpl);
    return false;
  }
  // Held until the file is in place: a clean-up leaves a locked file alone.
  flock(fd, LOCK_EX | LOCK_NB);
  // fchmod sets the requested permissions on the new file, since mkstemp creates it readable by
  // its owner only.
  fchmod(fd, mode);
  FPath = path;
  FTempName = tmpl;
  FFd = fd;
  FBuffer.clear();
  FWriteError.clear();
  return true;
}

void TAtomicFile::Write(std::string_view bytes) {
  if (FFd < 0) return;
  FBuffer.append(bytes);
  if (FBuffer.size() >= kFlushBytes) Flush();
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped and retries on
// EINTR; after an error the rest is dropped, and every later Flush writes nothing.
void TAtomicFile::Flush() {
  const char* p = FBuffer.data();
  size_t left = FBuffer.size();
  while (left > 0 && FWriteError.empty()) {
    ssize_t n = write(FFd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      FWriteError = ErrnoText(FTempName);
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  FBuffer.clear();
}

bool TAtomicFile::Commit(std::string* error) {
  if (FFd < 0) {
    if (error) *error = "no file is open";
    return false;
  }
  // Flush, then fsync, then rename: the name moves to the file only once its bytes are on disk.
  Flush();
  if (FWriteError.empty() && fsync(FFd) != 0) FWriteError = ErrnoText(FTempName);
  // Renamed while still open and locked; the descriptor is closed whatever happened.
  bool renamed = FWriteError.empty() && rename(FTempName.c_str(), FPath.c_str()) == 0;
  if (FWriteError.empty() && !renamed) FWriteError = ErrnoText(FPath.string());
  close(FFd);
  FFd = -1;
  if (renamed) {
    // Cleared so that a later Discard or the destructor does not unlink the name the file now has.
    FTempName.clear();
    return true;
  }
  if (error) *error = FWriteError;
  // The error was copied out first, because Discard clears FWriteError and unlinks the temporary
  // file.
  Discard();
  return false;
}

void TAtomicFile::Discard() {
  if (FFd >= 0) {
    close(FFd);
    FFd = -1;
  }
  if (!FTempName.empty()) {
    unlink(FTempName.c_str());
    FTempName.clear();
  }
  FBuffer.clear();
  FWriteError.clear();
}

bool WriteFileAtomically(const fs::path& path, const std::string& data, unsigned mode,
                         std::string* error) {
  TAtomicFile file;
  if (!file.Open(path, mode, error)) return false;
  file.Write(data);
  return file.Commit(error);
}

bool ReadWholeFile(const fs::path& path, std::string& data) {
  if (TStoreFiles::Contains(path)) return false;  // its close would drop SQLite's locks
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.clear();
  // In blocks: a character at a time takes half a second over a task list of 100,000.
  char block[1 << 16];
  // The last read comes up short and returns false, but gcount still holds its bytes: 70,000 bytes
  // arrive as 65,536 and then 4,464.
  while (in.read(block, sizeof block) || in.gcount() > 0)
    data.append(block, static_cast<size_t>(in.gcount()));
  // Hitting end of file sets eof and fail; only bad means a read error.
  return !in.bad();
}

std::vector<fs::path> RemoveStaleTempFiles(const fs::path& folder, std::string_view extension,
                                           std::chrono::seconds age) {
  std::vector<fs::path> removed;
  // Only files last written at or before this moment count as stale.
  const auto before = fs::file_time_type::clock::now() - age;
  std::error_code ec;
  // The error_code form makes an unreadable folder answer an empty list, and iteration stops at
  // the first error.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const fs::path& path = entry.path();
    if (!IsTempNameOf(path.filename().string(), extension)) continue;
    std::error_code entryEc;
    // Symbolic links are skipped here and refused by O_NOFOLLOW below, so only the real file is
    // ever unlinked.
    if (!entry.is_regular_file(entryEc) || entry.is_symlink(entryEc)) continue;
    const auto written = fs::last_write_time(path, entryEc);
    if (entryEc || written > before) continue;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // A live writer holds its lock; a killed one has lost it.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0) removed.push_back(path);
    close(fd);
  }
  return removed;
}

}  // namespace vistrel
