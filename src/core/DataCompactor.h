#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace vistrel {

// Compaction of Data.db (VACUUM) through a connection of its own, so that it can run on any
// thread while the data module's connection stays open, unused meanwhile. A full rewrite costs
// time in proportion to the file (15 s for 900 MB), so the start-up runs it only when the free
// pages are a real share of the file; the user can ask for it at any time.
class TDataCompactor {
 public:
  // Free pages from this share of the file on make a compaction worth its time.
  static constexpr double kWorthShare = 0.20;

  struct TFreeSpace {
    long long FreePages = 0;
    long long Pages = 0;
    bool WorthCompacting() const { return Pages > 0 && FreePages >= Pages * kWorthShare; }
  };

  explicit TDataCompactor(std::filesystem::path file) : FFile(std::move(file)) {}

  // The file's free pages and pages now (`PRAGMA freelist_count` / `page_count`); false, with
  // LastError, when the file cannot be read.
  bool ReadFreeSpace(TFreeSpace& space);
  // Rewrites the file without its free pages and folds the write-ahead log back into it. A
  // failure (the file is busy, the disk is full) leaves the file as it was: false, with
  // LastError.
  bool Compact();
  // Compact, when ReadFreeSpace says it is worth it; answers whether it ran and succeeded.
  bool CompactWhenWorthIt();

  // The file's size before and after the last Compact, in bytes.
  std::uintmax_t BytesBefore() const { return FBytesBefore; }
  std::uintmax_t BytesAfter() const { return FBytesAfter; }
  const std::string& LastError() const { return FLastError; }

 private:
  std::filesystem::path FFile;
  std::uintmax_t FBytesBefore = 0;
  std::uintmax_t FBytesAfter = 0;
  std::string FLastError;
};

}  // namespace vistrel
