#pragma once

namespace vistrel {

// The whole life of the desktop program: theme, splash, the single-instance check, the
// database in the current folder, the start-up thread, the main window and its event loop.
// Answers the process's exit status. Needs a QApplication.
int RunVistrel();

}  // namespace vistrel
