#include "core/DataCompactor.h"

#include <SQLiteCpp/Database.h>

namespace vistrel {
namespace {

// The main file and its log together: right after a compaction most of the new content can
// still sit in the log.
std::uintmax_t StoreBytes(const std::filesystem::path& file) {
  std::error_code ec;
  std::uintmax_t bytes = std::filesystem::file_size(file, ec);
  if (ec) bytes = 0;
  std::filesystem::path wal = file;
  wal += "-wal";
  const std::uintmax_t walBytes = std::filesystem::file_size(wal, ec);
  return ec ? bytes : bytes + walBytes;
}

// The data module's connection may be in the middle of a short write; it is not held longer.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

bool TDataCompactor::ReadFreeSpace(TFreeSpace& space) {
  try {
    SQLite::Database db(FFile.string(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(kBusyTimeoutMs);
    space.FreePages = db.execAndGet("PRAGMA freelist_count").getInt64();
    space.Pages = db.execAndGet("PRAGMA page_count").getInt64();
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
}

bool TDataCompactor::Compact() {
  FBytesBefore = StoreBytes(FFile);
  FBytesAfter = FBytesBefore;
  try {
    SQLite::Database db(FFile.string(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(kBusyTimeoutMs);
    // VACUUM rewrites the file in one transaction: it either completes or changes nothing.
    db.exec("VACUUM");
    // In WAL mode the rewritten pages sit in the log; only a checkpoint shrinks the file. A
    // reader that holds an old snapshot leaves part of it for a later checkpoint.
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
  FBytesAfter = StoreBytes(FFile);
  return true;
}

bool TDataCompactor::CompactWhenWorthIt() {
  TFreeSpace space;
  return ReadFreeSpace(space) && space.WorthCompacting() && Compact();
}

}  // namespace vistrel
