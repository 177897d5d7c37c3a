#include "core/MainThread.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/QueueMainThread.h"

namespace vistrel {
namespace {
std::atomic<IMainThread*> gMainThread{nullptr};
}

void SetMainThread(IMainThread* mainThread) { gMainThread = mainThread; }

IMainThread& MainThread() {
  if (IMainThread* m = gMainThread) return *m;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Made once and kept for the whole process, bound to the first thread that needed it.
  static TQueueMainThread fallback;
  if (!gMainThread) gMainThread = &fallback;
  return *gMainThread;
}

bool RunBetweenMainThreadSteps(const std::function<void()>& fn, std::chrono::milliseconds wait) {
  // Never the fallback: made here, it would bind to the calling thread.
  IMainThread* m = gMainThread;
  return m && m->RunBetweenSteps(fn, wait);
}

void ServeMainThreadUntil(const std::function<bool()>& done) {
  while (!done()) {
    MainThread().Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace vistrel
