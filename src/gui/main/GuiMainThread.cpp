#include "gui/main/GuiMainThread.h"

namespace vistrel {

void TGuiMainThread::OnQueued() {
  // Posting an event never blocks, so this cannot deadlock even when the main thread is busy;
  // the step then runs at its next return to the event loop or Idle().
  QMetaObject::invokeMethod(this, [this] { ServeSome(); }, Qt::QueuedConnection);
}

void TGuiMainThread::ServeSome() {
  // Five workers keep the queue full: served to the end in one go, their steps would hold
  // the window for as long as they keep coming. What is left waits for a later turn.
  ServePending(kServeBudget);
  if (Pending()) QMetaObject::invokeMethod(this, [this] { ServeSome(); }, Qt::QueuedConnection);
}

}  // namespace vistrel
