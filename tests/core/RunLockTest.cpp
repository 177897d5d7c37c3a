/*
 * Tests TRunLock, a file lock held by one holder at a time. Its file records the holder's process
 * id, which Holder reads back, or 0 when nobody holds the lock.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/RunLock.h"
#include "support/TempDir.h"

using namespace vistrel;
using TResult = TRunLock::TResult;

TEST(RunLock, OneHolderAtATimeNamedByItsProcess) {
  test::TTempDir dir;
  const auto file = dir / "watch.lock";
  EXPECT_EQ(TRunLock::Holder(file), 0) << "no file yet";
  TRunLock first, second;
  ASSERT_EQ(first.Acquire(file), TResult::Acquired);
  EXPECT_EQ(TRunLock::Holder(file), getpid());
  // A second lock in the same process is also turned away.
  EXPECT_EQ(second.Acquire(file), TResult::Taken);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(TRunLock::Holder(file), getpid()) << "the one turned away leaves the number";

  first.Release();
  EXPECT_EQ(TRunLock::Holder(file), 0) << "a released lock names nobody";
  EXPECT_EQ(second.Acquire(file), TResult::Acquired);
}

TEST(RunLock, AWaitingRunStartsWhenTheHolderEnds) {
  test::TTempDir dir;
  const auto file = dir / "watch.lock";
  auto first = std::make_unique<TRunLock>();
  ASSERT_EQ(first->Acquire(file), TResult::Acquired);
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    TRunLock second;
    // The second argument makes Acquire wait until the lock is free.
    acquired = second.Acquire(file, true) == TResult::Acquired;
  });
  // Only a waiter that did not wait can be caught here; a slow start merely passes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(acquired);
  first.reset();  // as a process that ends
  waiter.join();
  EXPECT_TRUE(acquired);
}

TEST(RunLock, ALinkUnderTheLockFilesNameIsNotFollowed) {
  test::TTempDir dir;
  test::WriteFile(dir / "target", "kept");
  std::filesystem::create_symlink(dir / "target", dir / "watch.lock");
  TRunLock lock;
  // A symbolic link at the lock's name is refused, and the target's contents stay as they were.
  EXPECT_EQ(lock.Acquire(dir / "watch.lock"), TResult::Unavailable);
  EXPECT_EQ(test::ReadFile(dir / "target"), "kept");
}
