/*
 * Implements the run window's states. Start blocks a second start with FStarting while `start` may
 * run its own event loop. RunEnded turns the window idle and emits Finished. StopAndWait sets
 * FWaiting, asks the run to stop and spins a local loop that Finished quits; while FWaiting is
 * set, both close handlers refuse.
 */
#include "gui/widgets/RunWindowLife.h"

#include <QCloseEvent>
#include <QEventLoop>

namespace vistrel {

TRunWindowLife::TRunWindowLife(std::function<bool()> running, std::function<void()> stop,
                               std::function<void(bool)> showIdle, QObject* parent)
    : QObject(parent),
      FRunning(std::move(running)),
      FStop(std::move(stop)),
      FShowIdle(std::move(showIdle)) {}

bool TRunWindowLife::Start(const std::function<bool()>& start) {
  if (!Idle() || FRunning()) return false;
  FStarting = true;
  // The start counts only when `start` answers true and the engine then reports its run as going.
  const bool started = start() && FRunning();
  FStarting = false;
  if (!started) return false;
  FIdle = false;
  FShowIdle(false);
  return true;
}

void TRunWindowLife::Stop() {
  if (FRunning()) FStop();
}

void TRunWindowLife::RunEnded() {
  FIdle = true;
  FShowIdle(true);
  Q_EMIT Finished();
}

void TRunWindowLife::StopAndWait() {
  if (FWaiting || !FRunning()) return;
  FWaiting = true;
  FStop();
  // The workers' steps run on this thread: they are served by this loop until the end.
  QEventLoop loop;
  connect(this, &TRunWindowLife::Finished, &loop, &QEventLoop::quit);
  // Checked again: if the run ended while FStop ran, Finished was already emitted and exec would
  // wait for a signal that has passed.
  if (FRunning()) loop.exec();
  FWaiting = false;
}

bool TRunWindowLife::StopForClose() {
  if (FWaiting) return false;
  StopAndWait();
  return true;
}

bool TRunWindowLife::CloseEvent(QCloseEvent* event) {
  if (FWaiting) {
    event->ignore();
    return false;
  }
  StopAndWait();
  return true;
}

}  // namespace vistrel
