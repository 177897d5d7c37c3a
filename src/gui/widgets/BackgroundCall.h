#pragma once
#include <QObject>
#include <QThread>
#include <functional>

namespace vistrel {

// Runs one blocking job (a page fetch, a lookup through the API) on a thread of its own, so the
// main thread stays in its event loop: it paints, and it serves the steps the job hands over
// through MainThread(). Finished arrives on the main thread once the job has returned. While a
// job runs, Start refuses another, so a second click does nothing. The job must end when the
// program closes (the stop flags of MyComm); an exception that leaves it is logged as a warning.
// If this object goes first, the thread still frees itself when the job ends.
class TBackgroundCall : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Starts `job` unless one is running; answers whether it started.
  bool Start(std::function<void()> job);
  bool Busy() const { return FThread != nullptr; }

 Q_SIGNALS:
  void Finished();

 private:
  QThread* FThread = nullptr;
};

}  // namespace vistrel
