#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/MainThread.h"

namespace vistrel {

// The dispatcher of programs without an event loop: workers queue their steps and wait; the
// main thread serves the queue whenever it waits (Serve, ServeUntil, Idle).
class TQueueMainThread : public IMainThread {
 public:
  // Binds to the calling thread.
  TQueueMainThread();

  bool IsMainThread() const override;
  void Run(const std::function<void()>& fn) override;
  void Idle() override { ServePending(); }

  // Runs every queued step; answers how many ran.
  int ServePending();
  // Serves the queue until `done` answers true, waking at least every `tick`.
  void ServeUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds tick = std::chrono::milliseconds(50));
  // Wakes a ServeUntil so that it checks `done` again.
  void Wake();

 private:
  struct Step {
    std::function<void()> Fn;
    std::exception_ptr Error;
    bool Done = false;
  };
  std::thread::id FOwner;
  std::mutex FMutex;
  std::condition_variable FQueued;
  std::condition_variable FFinished;
  std::deque<Step*> FQueue;
};

}  // namespace vistrel
