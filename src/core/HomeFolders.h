#pragma once
#include <filesystem>

namespace vistrel {

// What the choice of the home and data folders looks at; OfThisProcess() reads it from the
// environment and the file system, tests fill it by hand.
struct THomePlaces {
  std::filesystem::path VistrelHome;  // $VISTREL_HOME; empty when unset
  std::filesystem::path ProgramFolder;
  // The program's folder can be written and is not an installed copy's `bin` (root can write
  // /usr/bin, yet settings do not belong there).
  bool ProgramFolderOwn = true;
  std::filesystem::path ConfigHome;  // $XDG_CONFIG_HOME, else ~/.config
  std::filesystem::path DataHome;    // $XDG_DATA_HOME, else ~/.local/share
  std::filesystem::path CurrentFolder;
  bool CurrentHoldsData = false;  // a Data.db lies in the current folder

  static THomePlaces OfThisProcess();
};

// The home and data folders when no option names them. One rule for both programs:
// - home: $VISTREL_HOME, else the program's own folder, else ConfigHome/vistrel;
// - data home (default picture folders): DataHome/vistrel beside ConfigHome/vistrel, else the
//   home folder itself;
// - data (Data.db): the current folder when it holds a Data.db or when the data home is the
//   home folder (as a copy in a folder of its own always did), else the data home.
class THomeFolders {
 public:
  static std::filesystem::path Home(const THomePlaces& places);
  static std::filesystem::path DataHome(const THomePlaces& places,
                                        const std::filesystem::path& home);
  static std::filesystem::path Data(const THomePlaces& places, const std::filesystem::path& home);

  // The marker an installed copy carries in <prefix>/share/vistrel beside <prefix>/bin.
  static constexpr const char* kInstalledMarker = "../share/vistrel/installed";

  // Creates the folder and its missing parents readable by their owner only; true when the
  // folder is there afterwards.
  static bool MakePrivateFolder(const std::filesystem::path& folder);
};

// The rules above for this process. The XDG folders are created, owner-only, when chosen.
std::filesystem::path DefaultHomeFolder();
std::filesystem::path DefaultDataHomeFolder(const std::filesystem::path& home);
std::filesystem::path DefaultDataFolder(const std::filesystem::path& home);

// The folders a front end uses: the one its --home or --data option names (relative to the
// current folder), else the default above.
std::filesystem::path ChosenHomeFolder(const std::filesystem::path& option);
std::filesystem::path ChosenDataFolder(const std::filesystem::path& option,
                                       const std::filesystem::path& home);

}  // namespace vistrel
