#include "gui/main/GuiMainThread.h"

namespace vistrel {

void TGuiMainThread::OnQueued() {
  // Posting an event never blocks, so this cannot deadlock even when the main thread is busy;
  // the step then runs at its next return to the event loop or Idle().
  QMetaObject::invokeMethod(
      this, [this] { ServePending(); }, Qt::QueuedConnection);
}

}  // namespace vistrel
