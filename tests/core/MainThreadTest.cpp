#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/MainThread.h"
#include "core/QueueMainThread.h"

using namespace vistrel;

TEST(QueueMainThread, WorkerCallReturnsOnlyAfterItRanOnTheMainThread) {
  TQueueMainThread main;
  std::thread::id ranOn;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    main.Run([&] { ranOn = std::this_thread::get_id(); });
    returned = true;
  });
  // Nothing runs until the main thread serves the queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned);
  main.ServeUntil([&] { return returned.load(); });
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(QueueMainThread, CallsOfTwoWorkersNeverOverlap) {
  TQueueMainThread main;
  std::atomic<int> inside{0}, maxInside{0}, done{0};
  int counter = 0;  // touched only by handed-over steps, so no lock
  auto work = [&] {
    for (int i = 0; i < 200; ++i)
      main.Run([&] {
        int now = ++inside;
        maxInside = std::max(maxInside.load(), now);
        ++counter;
        --inside;
      });
    ++done;
  };
  std::thread a(work), b(work);
  main.ServeUntil([&] { return done == 2; }, std::chrono::milliseconds(5));
  a.join();
  b.join();
  EXPECT_EQ(counter, 400);
  EXPECT_EQ(maxInside, 1);
}

// With a budget the queue is served in turns: a step that used it up ends the turn, the
// others wait for the next one, and a budget of zero still serves one step.
TEST(QueueMainThread, ABudgetEndsTheTurnAndLeavesTheRestWaiting) {
  TQueueMainThread main;
  std::atomic<int> started{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i)
    workers.emplace_back([&] {
      ++started;
      main.Run([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
    });
  while (started < 3) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all three queued by then
  EXPECT_EQ(main.ServePending(std::chrono::milliseconds(10)), 1);
  EXPECT_TRUE(main.Pending());
  EXPECT_EQ(main.ServePending(std::chrono::milliseconds(0)), 1);
  EXPECT_EQ(main.ServePending(std::chrono::hours(1)), 1);
  EXPECT_FALSE(main.Pending());
  for (std::thread& w : workers) w.join();
}

TEST(QueueMainThread, RunsDirectlyOnTheMainThreadAndPassesExceptions) {
  TQueueMainThread main;
  int ran = 0;
  main.Run([&] { ++ran; });
  EXPECT_EQ(ran, 1);

  std::atomic<bool> caught{false}, finished{false};
  std::thread worker([&] {
    try {
      main.Run([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    finished = true;
  });
  main.ServeUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_TRUE(caught);
}

TEST(MainThread, RunOnMainThreadAnswersTheResult) {
  TQueueMainThread main;
  SetMainThread(&main);
  std::atomic<int> result{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    result = RunOnMainThread([] { return 42; });
    finished = true;
  });
  main.ServeUntil([&] { return finished.load(); });
  worker.join();
  SetMainThread(nullptr);
  EXPECT_EQ(result, 42);
}
