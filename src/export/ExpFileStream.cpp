/*
 * Writes an export file as UTF-16LE through a temporary file. Open creates a hidden temporary file
 * beside the target with mkstemp and starts the buffer with the mark. WriteText converts text into
 * the buffer and flushes it at 256 KiB. Commit flushes, syncs, closes and renames the file onto
 * the target, and Discard, which the destructor also calls, closes and unlinks anything left. The
 * first write error is kept in FWriteError and stops any further writes.
 */
#include "export/ExpFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vistrel {
namespace {

constexpr size_t kFlushBytes = 256 * 1024;

void PutUnit(std::string& out, uint32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>((unit >> 8) & 0xFF);
}

}  // namespace

void AppendUtf16Le(std::string& out, const std::string& utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  out.reserve(out.size() + n * 2);
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      out += '\0';
      ++i;
      continue;
    }
    // Counts the continuation bytes that follow a lead byte. Lone continuation bytes, C0, C1 and
    // F5..FF get -1 because none of them can start a valid sequence.
    const int extra = c >= 0xF5 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
    // All continuation bytes must lie inside the text.
    bool ok = extra > 0 && i + extra < n;
    for (int k = 1; ok && k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (!ok) {
      // Only one byte is skipped before scanning resumes, so each bad byte becomes its own U+FFFD.
      PutUnit(out, 0xFFFD);
      ++i;
      continue;
    }
    // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // D83D and then DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      PutUnit(out, 0xD800 | (cp >> 10));
      PutUnit(out, 0xDC00 | (cp & 0x3FF));
    } else {
      PutUnit(out, cp);
    }
    i += extra + 1;
  }
}

TExpFileStream::~TExpFileStream() { Discard(); }

bool TExpFileStream::Open(const std::string& fileName, std::string* error) {
  Discard();
  std::filesystem::path target(fileName);
  std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  // The temporary file sits in the target's own folder so the final rename stays on one
  // filesystem.
  std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    if (error) *error = tmpl + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp creates the file with mode 0600; 0644 lets others read the result like an ordinary
  // file.
  fchmod(fd, 0644);
  FFileName = fileName;
  FTempName = tmpl;
  FFd = fd;
  FBuffer.assign("\xFF\xFE", 2);
  FWriteError.clear();
  return true;
}

void TExpFileStream::WriteText(const std::string& utf8) {
  if (FFd < 0) return;
  AppendUtf16Le(FBuffer, utf8);
  if (FBuffer.size() >= kFlushBytes) Flush();
}

void TExpFileStream::Flush() {
  const char* p = FBuffer.data();
  size_t left = FBuffer.size();
  // Loops over partial writes and retries on EINTR. The buffer is cleared even after an error, so
  // memory does not grow.
  while (left > 0 && FWriteError.empty()) {
    ssize_t n = write(FFd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      FWriteError = FTempName + ": " + std::strerror(errno);
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  FBuffer.clear();
}

bool TExpFileStream::Commit(std::string* error) {
  if (FFd < 0) {
    if (error) *error = "no export file is open";
    return false;
  }
  Flush();
  // The data is synced before the rename, so the target name points to data already on disk.
  if (FWriteError.empty() && fsync(FFd) != 0) FWriteError = FTempName + ": " + std::strerror(errno);
  int fd = FFd;
  // FFd is reset before close so that a later Discard does not close the descriptor a second time.
  FFd = -1;
  if (close(fd) != 0 && FWriteError.empty())
    FWriteError = FTempName + ": " + std::strerror(errno);
  if (FWriteError.empty() && rename(FTempName.c_str(), FFileName.c_str()) != 0)
    FWriteError = FFileName + ": " + std::strerror(errno);
  // On any failure the temporary file is removed and the target is left as it was.
  if (!FWriteError.empty()) {
    unlink(FTempName.c_str());
    FTempName.clear();
    if (error) *error = FWriteError;
    return false;
  }
  FTempName.clear();
  return true;
}

void TExpFileStream::Discard() {
  if (FFd >= 0) {
    close(FFd);
    FFd = -1;
  }
  if (!FTempName.empty()) {
    unlink(FTempName.c_str());
    FTempName.clear();
  }
  FBuffer.clear();
}

}  // namespace vistrel
