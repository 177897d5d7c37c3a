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

// A hold waits for the step under way, serves no step while its function runs (the main
// thread's own loop goes on), and lets the steps queued meanwhile run once it ends.
TEST(QueueMainThread, StepsWaitWhileAnotherThreadRunsBetweenThem) {
  TQueueMainThread main;
  std::atomic<bool> firstRunning{false}, firstEnded{false}, holding{false}, secondRan{false};
  std::atomic<bool> held{false}, firstEndedBeforeHold{false}, secondRanDuringHold{true};
  std::atomic<bool> holderDone{false}, secondDone{false};
  std::thread first([&] {
    main.Run([&] {
      firstRunning = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      firstEnded = true;
    });
  });
  std::thread holder([&] {
    while (!firstRunning) std::this_thread::yield();
    held = main.RunBetweenSteps(
        [&] {
          firstEndedBeforeHold = firstEnded.load();
          holding = true;
          // Long enough for the second step to be queued and, were it served, to run.
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          secondRanDuringHold = secondRan.load();
        },
        std::chrono::seconds(10));
    holderDone = true;
  });
  std::thread second([&] {
    while (!holding) std::this_thread::yield();
    main.Run([&] { secondRan = true; });
    secondDone = true;
  });
  main.ServeUntil([&] { return holderDone && secondDone; }, std::chrono::milliseconds(5));
  first.join();
  holder.join();
  second.join();
  EXPECT_TRUE(held);
  EXPECT_TRUE(firstEndedBeforeHold);
  EXPECT_FALSE(secondRanDuringHold);
  EXPECT_TRUE(secondRan);
}

// A step that outlasts the wait leaves the function unrun, and the queue is served on.
TEST(QueueMainThread, AHoldThatCannotWaitForTheStepGivesUp) {
  TQueueMainThread main;
  std::atomic<bool> firstRunning{false}, release{false}, ranFn{false}, held{true};
  std::atomic<int> done{0};
  std::thread first([&] {
    main.Run([&] {
      firstRunning = true;
      while (!release) std::this_thread::yield();
    });
    ++done;
  });
  std::thread holder([&] {
    while (!firstRunning) std::this_thread::yield();
    held = main.RunBetweenSteps([&] { ranFn = true; }, std::chrono::milliseconds(20));
    release = true;
    main.Run([] {});  // served although the hold was given up
    ++done;
  });
  main.ServeUntil([&] { return done == 2; }, std::chrono::milliseconds(5));
  first.join();
  holder.join();
  EXPECT_FALSE(held);
  EXPECT_FALSE(ranFn);
  // The main thread itself has nothing to wait for.
  EXPECT_FALSE(main.RunBetweenSteps([&] { ranFn = true; }, std::chrono::seconds(1)));
  EXPECT_FALSE(ranFn);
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
