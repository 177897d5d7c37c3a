/*
 * Keeps a process-wide list of open store databases and answers whether a path names one of them
 * or one of its companion files. Add normalises a path and copies it into the next fixed slot
 * under a mutex, then raises the count with release ordering. Readers load the count with acquire
 * ordering and scan only the filled slots, with no lock. ContainsPath first compares bare file
 * names, so most opens never reach the costly normalisation.
 */
#include "core/StoreFiles.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace vistrel {

namespace {

// The empty suffix matches the database itself; a path is listed when it equals a store's path
// followed by exactly one of these.
constexpr const char* kCompanions[] = {"", "-wal", "-shm", "-journal"};

// Fixed slots, filled once each and published by the count, so that a reader (any thread's
// open call) needs neither a lock nor an allocation.
constexpr size_t kSlots = 64;
constexpr size_t kPathBytes = 4096;
std::array<std::array<char, kPathBytes>, kSlots> gStores;
std::array<const char*, kSlots> gNames;  // each store's file name within its slot
std::atomic<size_t> gCount{0};
std::mutex gAdding;

std::string Normal(const std::filesystem::path& file) {
  std::error_code ec;
  // weakly_canonical resolves the part that exists and keeps the rest as written, so a "-wal" not
  // created yet still normalises; on error the path is normalised only lexically.
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
  if (ec) p = std::filesystem::absolute(file, ec).lexically_normal();
  return p.string();
}

// `normal` is a store's database or one of its companions.
bool Listed(const std::string& normal) {
  const size_t count = gCount.load(std::memory_order_acquire);
  for (size_t i = 0; i < count; ++i) {
    const char* store = gStores[i].data();
    const size_t n = std::strlen(store);
    if (normal.compare(0, n, store) != 0) continue;
    for (const char* suffix : kCompanions)
      if (normal.compare(n, std::string::npos, suffix) == 0) return true;
  }
  return false;
}

}  // namespace

void TStoreFiles::Add(const std::filesystem::path& database) {
  const std::string normal = Normal(database);
  std::lock_guard lock(gAdding);
  const size_t count = gCount.load(std::memory_order_relaxed);
  for (size_t i = 0; i < count; ++i)
    if (normal == gStores[i].data()) return;
  // A full table, or a path too long for a slot with its terminator, is silently not listed.
  if (count == kSlots || normal.size() >= kPathBytes) return;
  std::memcpy(gStores[count].data(), normal.c_str(), normal.size() + 1);
  const char* slash = std::strrchr(gStores[count].data(), '/');
  gNames[count] = slash ? slash + 1 : gStores[count].data();
  // Released only after the copy and the name pointer are written, so a reader that sees the new
  // count also sees a filled slot.
  gCount.store(count + 1, std::memory_order_release);
}

bool TStoreFiles::Contains(const std::filesystem::path& file) {
  if (gCount.load(std::memory_order_acquire) == 0) return false;
  return Listed(Normal(file));
}

bool TStoreFiles::ContainsPath(const char* path, const char* relativeTo) noexcept {
  if (!path) return false;
  const size_t count = gCount.load(std::memory_order_acquire);
  if (count == 0) return false;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  bool candidate = false;
  for (size_t i = 0; i < count && !candidate; ++i)
    candidate = std::strncmp(name, gNames[i], std::strlen(gNames[i])) == 0;
  if (!candidate) return false;
  // Normal allocates and may throw, which must not escape this noexcept function.
  try {
    std::filesystem::path p(path);
    if (p.is_relative() && relativeTo) p = std::filesystem::path(relativeTo) / p;
    return Listed(Normal(p));
  } catch (...) {
    return false;
  }
}

}  // namespace vistrel
