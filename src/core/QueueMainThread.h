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
  // Holds the queue: steps wait, none is served, until `fn` has run.
  bool RunBetweenSteps(const std::function<void()>& fn, std::chrono::milliseconds wait) override;

  // Runs every queued step; answers how many ran.
  int ServePending();
  // Runs queued steps until none is left or `budget` has passed (at least one runs), so that
  // an event loop gets its turn between them; answers how many ran.
  int ServePending(std::chrono::steady_clock::duration budget);
  // Whether steps are waiting to be served (not while they are held).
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
  // Called with the queue locked from a worker's Run after its step was queued, and from the
  // thread that held the queue when steps are waiting at the hold's end.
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
  std::condition_variable FStepEnded;
  std::deque<Step*> FQueue;
  bool FClosed = false;
  bool FServing = false;  // a step popped from the queue is running
  bool FHeld = false;     // RunBetweenSteps is running its function

  // Ends a hold and wakes whoever serves the queue. With FMutex locked.
  void Unhold();
};

}  // namespace vistrel
