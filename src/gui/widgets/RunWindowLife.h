#pragma once
#include <QObject>
#include <functional>

class QCloseEvent;

namespace vistrel {

// The life of a window that runs an engine object's workers (the export run, the download
// session): idle → running on a start, back to idle when the run reports its end; a close while
// a run goes stops it and waits in an event loop, which keeps serving the steps the workers hand
// to the main thread, until the end; a close asked for during that wait is refused. The window
// keeps its buttons and captions; this object keeps the states and the wait, so that every run
// window behaves alike.
class TRunWindowLife : public QObject {
  Q_OBJECT
 public:
  // `running`: the engine's run is going. `stop`: asks it to stop (it ends by itself later).
  // `showIdle`: switches the window's controls (true idle, false running).
  TRunWindowLife(std::function<bool()> running, std::function<void()> stop,
                 std::function<void(bool idle)> showIdle, QObject* parent = nullptr);

  // No run is going and none is being started or waited for.
  bool Idle() const { return FIdle && !FStarting && !FWaiting; }
  // A close is waiting for the run to end.
  bool Waiting() const { return FWaiting; }

  // A start button: `start` checks and starts the run (its warnings may run an event loop);
  // false when it refused. Not run at all while a run goes, is being started (a second click
  // during the first one's warning) or is waited for. The window turns to running once the run
  // has started.
  bool Start(const std::function<bool()>& start);
  // A stop button: asks the run to stop; the window turns idle when it reports its end.
  void Stop();
  // The run has reported its end: the window turns idle, a wait ends, then Finished.
  void RunEnded();

  // Stops a run going and waits for its end in an event loop; at once when none goes.
  void StopAndWait();
  // A window that may close during a run (MyCloseQuery): false while a wait goes on, else the
  // run is stopped and waited for, then true.
  bool StopForClose();
  // The window's closeEvent: ignores the event and answers false while a wait goes on; else
  // stops the run, waits, and answers true (the window then closes as usual).
  bool CloseEvent(QCloseEvent* event);

 Q_SIGNALS:
  // The run has ended and the window is idle again.
  void Finished();

 private:
  std::function<bool()> FRunning;
  std::function<void()> FStop;
  std::function<void(bool)> FShowIdle;
  bool FIdle = true;
  bool FStarting = false;
  bool FWaiting = false;
};

}  // namespace vistrel
