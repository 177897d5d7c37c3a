#include "core/MainThread.h"

#include <atomic>
#include <mutex>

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
  static TQueueMainThread* fallback = nullptr;
  if (!gMainThread) {
    fallback = new TQueueMainThread();  // lives as long as the process
    gMainThread = fallback;
  }
  return *gMainThread;
}

}  // namespace vistrel
