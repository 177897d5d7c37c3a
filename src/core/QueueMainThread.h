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
// main thread serves the queue whenever it waits (Serve, ServeUntil, Idle). A program with an
// event loop derives from it and wakes its loop in OnQueued.
class TQueueMainThread : public IMainThread {
 public:
  // Binds to the calling thread.
  TQueueMainThread();
  ~TQueueMainThread() override;

  bool IsMainThread() const override;
  void Run(const std::function<void()>& fn) override;
  void Idle() override { ServePending(); }

  // Runs every queued step; answers how many ran.
  int ServePending();
  // Runs queued steps until none is left or `budget` has passed (at least one runs), so that
  // an event loop gets its turn between them; answers how many ran.
  int ServePending(std::chrono::steady_clock::duration budget);
  // Whether steps are waiting.
  bool Pending();
  // Serves the queue until `done` answers true, waking at least every `tick`.
  void ServeUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds tick = std::chrono::milliseconds(50));
  // Wakes a ServeUntil so that it checks `done` again.
  void Wake();
  // After this, queued and new steps fail in their worker (std::runtime_error) instead of
  // waiting for a main thread that no longer serves them. Main thread only.
  void Shutdown();

 protected:
  // Called from a worker's Run, with the queue locked, after its step was queued.
  virtual void OnQueued() {}

 private:
  struct Step {
    std::function<void()> Fn;
    std::exception_ptr Error;
    bool Done = false;
    std::condition_variable Finished;
  };
  std::thread::id FOwner;
  std::mutex FMutex;
  std::condition_variable FQueued;
  std::deque<Step*> FQueue;
  bool FClosed = false;
};

}  // namespace vistrel
