#pragma once
#include "gui/main/DesktopOptions.h"

namespace vistrel {

// The whole life of the desktop program: theme, splash, the single-instance check, the
// database (in the folders the options name, else the default ones), the start-up thread, the
// main window and its event loop. Answers the process's exit status. Needs a QApplication.
int RunVistrel(const TDesktopOptions& options = {});

}  // namespace vistrel
