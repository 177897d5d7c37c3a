#pragma once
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
};

void SetMainThread(IMainThread* mainThread);
// The installed dispatcher; a plain one bound to the first thread that asks when none is set.
IMainThread& MainThread();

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
