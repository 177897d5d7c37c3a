/*
 * Lets worker threads run functions on the thread that built the object. Run queues a pointer to a
 * Step on the worker's own stack and blocks on its Finished condition. ServePending pops steps
 * under FMutex, runs them unlocked and marks them Done, handing any exception back for Run to
 * rethrow. FHeld stops serving while RunBetweenSteps runs its function, and FClosed makes waiting
 * and new steps fail.
 */
#include "core/QueueMainThread.h"

#include <algorithm>
#include <stdexcept>

namespace vistrel {

TQueueMainThread::TQueueMainThread() : FOwner(std::this_thread::get_id()) {}

TQueueMainThread::~TQueueMainThread() { Shutdown(); }

bool TQueueMainThread::IsMainThread() const { return std::this_thread::get_id() == FOwner; }

void TQueueMainThread::Run(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  // The step lives on this worker's stack; Run returns only once it is done or erased from the
  // queue, so the queued pointer never outlives it.
  Step step{fn, nullptr, false, {}};
  std::unique_lock lock(FMutex);
  if (FClosed) throw std::runtime_error("the main thread no longer serves steps");
  FQueue.push_back(&step);
  FQueued.notify_all();
  OnQueued();
  step.Finished.wait(lock, [&] { return step.Done || FClosed; });
  if (!step.Done) {
    std::erase(FQueue, &step);
    throw std::runtime_error("the main thread no longer serves steps");
  }
  if (step.Error) std::rethrow_exception(step.Error);
}

int TQueueMainThread::ServePending() {
  return ServePending(std::chrono::steady_clock::duration::max());
}

bool TQueueMainThread::Pending() {
  std::lock_guard lock(FMutex);
  return !FClosed && !FHeld && !FQueue.empty();
}

int TQueueMainThread::ServePending(std::chrono::steady_clock::duration budget) {
  const auto start = std::chrono::steady_clock::now();
  int count = 0;
  for (;;) {
    // The budget is checked only after a step has run, so even a zero budget serves one.
    if (count > 0 && std::chrono::steady_clock::now() - start >= budget) return count;
    Step* step = nullptr;
    {
      std::lock_guard lock(FMutex);
      if (FClosed || FHeld || FQueue.empty()) return count;
      step = FQueue.front();
      FQueue.pop_front();
      // FServing lets RunBetweenSteps wait for the running step to end before holding.
      FServing = true;
    }
    try {
      step->Fn();
    } catch (...) {
      step->Error = std::current_exception();
    }
    {
      std::lock_guard lock(FMutex);
      step->Done = true;
      step->Finished.notify_one();
      FServing = false;
    }
    FStepEnded.notify_all();
    ++count;
  }
}

void TQueueMainThread::ServeUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds tick) {
  for (;;) {
    ServePending();
    if (done()) return;
    std::unique_lock lock(FMutex);
    // Wakes on a newly queued step, or after `tick` to check `done` again.
    FQueued.wait_for(lock, tick, [&] { return !FHeld && !FQueue.empty(); });
  }
}

bool TQueueMainThread::RunBetweenSteps(const std::function<void()>& fn,
                                       std::chrono::milliseconds wait) {
  // On the main thread there is no step to wait for, and holding would stop nothing.
  if (IsMainThread()) return false;
  {
    std::unique_lock lock(FMutex);
    if (FClosed || FHeld) return false;
    FHeld = true;
    // Waits for a running step to finish; on timeout or shutdown the hold is dropped and false is
    // answered without running `fn`.
    if (!FStepEnded.wait_for(lock, wait, [&] { return !FServing || FClosed; }) || FClosed) {
      Unhold();
      return false;
    }
  }
  struct TRelease {
    TQueueMainThread& Self;
    ~TRelease() {
      std::lock_guard lock(Self.FMutex);
      Self.Unhold();
    }
  } release{*this};
  fn();
  return true;
}

void TQueueMainThread::Unhold() {
  FHeld = false;
  // Steps queued meanwhile woke nobody who could serve them.
  if (!FClosed && !FQueue.empty()) OnQueued();
  FQueued.notify_all();
}

void TQueueMainThread::Wake() { FQueued.notify_all(); }

void TQueueMainThread::Shutdown() {
  {
    std::lock_guard lock(FMutex);
    FClosed = true;
    // Waiting workers wake, find FClosed, remove their steps and throw.
    for (Step* s : FQueue) s->Finished.notify_one();
  }
  FQueued.notify_all();
  FStepEnded.notify_all();
}

}  // namespace vistrel
