#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>

namespace vistrel {

// Runs work on the thread that owns the database, the task lists and the log. Workers hand
// each such step over and wait; on the main thread itself the step runs directly.
class IMainThread {
 public:
  virtual ~IMainThread() = default;
  virtual bool IsMainThread() const = 0;
  // Runs `fn` on the main thread and returns when it has run. An exception of `fn` reaches
  // the caller.
  virtual void Run(const std::function<void()>& fn) = 0;
  // Called by blocking waits on the main thread (network fetches, waits for workers), so
  // that handed-over steps and the user interface keep being served.
  virtual void Idle() = 0;
  // From another thread: runs `fn` on the calling thread while the main thread runs no
  // handed-over step (workers' steps wait meanwhile; the main thread itself goes on), waiting at
  // most `wait` for the step under way to end. False, without running `fn`, when the dispatcher
  // cannot hold its steps or the step under way did not end in time.
  virtual bool RunBetweenSteps(const std::function<void()>& fn, std::chrono::milliseconds wait) {
    (void)fn;
    (void)wait;
    return false;
  }
};

void SetMainThread(IMainThread* mainThread);
// The installed dispatcher; a plain one bound to the first thread that asks when none is set.
IMainThread& MainThread();

// RunBetweenSteps of the installed dispatcher; false when none is installed.
bool RunBetweenMainThreadSteps(const std::function<void()>& fn, std::chrono::milliseconds wait);

// On the main thread: serves handed-over steps until `done` answers true. Only for the last
// resort of an engine object destroyed while its workers still run; front ends wait for the
// object's finished report instead.
void ServeMainThreadUntil(const std::function<bool()>& done);

// Runs `fn` on the main thread and answers its result.
template <class F>
auto RunOnMainThread(F&& fn) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    MainThread().Run(std::function<void()>(fn));
  } else {
    std::optional<R> result;
    MainThread().Run([&] { result.emplace(fn()); });
    return std::move(*result);
  }
}

}  // namespace vistrel
