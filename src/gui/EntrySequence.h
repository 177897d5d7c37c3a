#pragma once
#include <filesystem>

namespace vistrel {

// The desktop program's home folder (vistrel.conf, Filer.dat, the default picture folders):
// $VISTREL_HOME, else the program's folder.
std::filesystem::path DesktopHomeFolder();

// The whole life of the desktop program: theme, splash, the single-instance check, the
// database in the current folder, the start-up thread, the main window and its event loop.
// Answers the process's exit status. Needs a QApplication.
int RunVistrel();

}  // namespace vistrel
