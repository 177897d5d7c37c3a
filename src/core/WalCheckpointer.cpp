#include "core/WalCheckpointer.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <utility>

namespace vistrel {

namespace {
// How far past the mark the log may grow before the thread copies the rest with the commits
// held back, and before the committing connection copies it itself.
constexpr int kQuietFactor = 4;
constexpr int kFallBehindFactor = 10;
}  // namespace

TWalCheckpointer::TWalCheckpointer(sqlite3* db, std::string file, int pages, TQuietRun quiet)
    : FDb(db),
      FFile(std::move(file)),
      FPages(pages),
      FQuiet(std::move(quiet)),
      FThread([this] { Run(); }) {
  sqlite3_wal_hook(FDb, &OnCommit, this);
}

TWalCheckpointer::~TWalCheckpointer() {
  sqlite3_wal_hook(FDb, nullptr, nullptr);
  {
    std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_one();
  FThread.join();
}

int TWalCheckpointer::Completed() const {
  std::lock_guard lock(FMutex);
  return FCompleted;
}

int TWalCheckpointer::CompletedQuiet() const {
  std::lock_guard lock(FMutex);
  return FCompletedQuiet;
}

int TWalCheckpointer::OnCommit(void* self, sqlite3* db, const char* name, int pages) {
  auto* c = static_cast<TWalCheckpointer*>(self);
  // A log smaller than at the last commit has started again from its beginning.
  c->FNewPages += pages >= c->FLastPages ? pages - c->FLastPages : pages;
  c->FLastPages = pages;
  if (pages >= c->FPages * kFallBehindFactor) {
    // While commits follow each other, the log never starts again: a copy by the writer
    // itself, of the little the thread has not copied yet, lets the next commit restart it.
    if (sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) ==
        SQLITE_OK)
      c->FNewPages = 0;
  } else if (c->FNewPages >= c->FPages) {
    c->FNewPages = 0;
    c->Request(pages >= c->FPages * kQuietFactor);
  }
  return SQLITE_OK;
}

void TWalCheckpointer::Request(bool quiet) {
  {
    std::lock_guard lock(FMutex);
    FPendingQuiet = FPendingQuiet || quiet;
    if (FPending) return;
    FPending = true;
  }
  FWake.notify_one();
}

void TWalCheckpointer::Run() {
  std::unique_ptr<SQLite::Database> db;
  for (;;) {
    bool quiet = false;
    {
      std::unique_lock lock(FMutex);
      FWake.wait(lock, [this] { return FPending || FStop; });
      if (FStop) return;
      FPending = false;
      quiet = FQuiet && std::exchange(FPendingQuiet, false);
    }
    try {
      // Opened at the first request, so a connection that never fills its log costs nothing.
      if (!db) db = std::make_unique<SQLite::Database>(FFile, SQLite::OPEN_READWRITE);
      // PASSIVE copies what no reader still needs and never blocks the writer; a page a
      // reader holds is copied at the next request.
      db->exec("PRAGMA wal_checkpoint(PASSIVE)");
      // What was committed during that copy is little; copied with the commits held back, the
      // log is copied to its end, which lets the next commit start it again.
      const bool caughtUp =
          quiet && FQuiet([&] { db->exec("PRAGMA wal_checkpoint(PASSIVE)"); });
      std::lock_guard lock(FMutex);
      ++FCompleted;
      if (caughtUp) ++FCompletedQuiet;
    } catch (const std::exception&) {
      // Tried again at the next request; meanwhile the committing connection's own mark holds.
      db.reset();
    }
  }
}

}  // namespace vistrel
