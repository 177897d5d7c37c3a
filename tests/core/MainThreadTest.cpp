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
