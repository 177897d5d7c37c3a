#pragma once
#include <filesystem>
#include <optional>
#include <ostream>

namespace vistrel {

// What the desktop program's own options ask; every other argument is Qt's.
struct TDesktopOptions {
  std::filesystem::path Home;  // --home: vistrel.conf, Filer.dat, picture folders
  std::filesystem::path Data;  // --data: the folder of Data.db
};

// Reads --home, --data, --help and --version before Qt starts, so that the last two need no
// display. Answers the exit status when the program ends here (help or version printed to
// `out`, 0; an option without its folder, on `err`, 2), none when it goes on.
std::optional<int> ReadDesktopOptions(int argc, const char* const* argv, TDesktopOptions& options,
                                      std::ostream& out, std::ostream& err);

}  // namespace vistrel
