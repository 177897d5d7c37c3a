/*
 * Decides where settings and data live. OfThisProcess snapshots the environment and file system
 * into THomePlaces, the THomeFolders rules pick folders from that snapshot alone, and the Default
 * functions apply them to this process and create XDG folders owner-only. Home is chosen first and
 * passed on to DataHome and Data.
 */
#include "core/HomeFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/CommonFuncs.h"
#include "core/dmData.h"

namespace vistrel {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFolderName = "vistrel";

fs::path UserHome() {
  // An empty HOME counts as unset; the password database is tried next, then the temp folder.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return fs::temp_directory_path();
}

// An XDG variable counts only when it names an absolute folder.
fs::path XdgFolder(const char* variable, const fs::path& fallback) {
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  return UserHome() / fallback;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  // Appending an empty element adds a trailing separator, so a/b and a/b/ compare equal; the
  // comparison is lexical and follows no links.
  return (a / "").lexically_normal() == (b / "").lexically_normal();
}

}  // namespace

THomePlaces THomePlaces::OfThisProcess() {
  THomePlaces places;
  if (const char* env = std::getenv("VISTREL_HOME"); env && *env)
    places.VistrelHome = fs::absolute(env);
  places.ProgramFolder = GetAppPath();
  std::error_code ec;
  // If the marker cannot be read, exists() answers false, and the folder then counts as the
  // program's own.
  places.ProgramFolderOwn = access(places.ProgramFolder.c_str(), W_OK) == 0 &&
                            !fs::exists(places.ProgramFolder / THomeFolders::kInstalledMarker, ec);
  places.ConfigHome = XdgFolder("XDG_CONFIG_HOME", ".config");
  places.DataHome = XdgFolder("XDG_DATA_HOME", ".local/share");
  // On failure current_path leaves an empty path instead of throwing.
  places.CurrentFolder = fs::current_path(ec);
  places.CurrentHoldsData = fs::is_regular_file(places.CurrentFolder / TdmData::kDataFileName, ec);
  return places;
}

fs::path THomeFolders::Home(const THomePlaces& places) {
  if (!places.VistrelHome.empty()) return places.VistrelHome;
  if (places.ProgramFolderOwn) return places.ProgramFolder;
  return places.ConfigHome / kFolderName;
}

fs::path THomeFolders::DataHome(const THomePlaces& places, const fs::path& home) {
  // Only an XDG config home splits off a separate data home; a $VISTREL_HOME or program folder
  // holds both.
  if (SameFolder(home, places.ConfigHome / kFolderName)) return places.DataHome / kFolderName;
  return home;
}

fs::path THomeFolders::Data(const THomePlaces& places, const fs::path& home) {
  const fs::path dataHome = DataHome(places, home);
  if (places.CurrentHoldsData || SameFolder(dataHome, home)) return places.CurrentFolder;
  return dataHome;
}

bool THomeFolders::MakePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path made;
  // Builds the path one component at a time from the root, so /a/b tries /, /a and /a/b. Existing
  // components give EEXIST and keep their modes, and the umask still narrows the 0700.
  for (const fs::path& part : fs::absolute(folder, ec).lexically_normal()) {
    if (part.empty()) continue;
    made /= part;
    if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return fs::is_directory(folder, ec);
}

std::filesystem::path DefaultHomeFolder() {
  const THomePlaces places = THomePlaces::OfThisProcess();
  fs::path home = THomeFolders::Home(places);
  // Folders named by the environment, and the program folder, are used as they are; only the XDG
  // folder is created here.
  if (!places.VistrelHome.empty() || places.ProgramFolderOwn) return home;
  THomeFolders::MakePrivateFolder(home);
  return home;
}

fs::path DefaultDataHomeFolder(const fs::path& home) {
  const fs::path dataHome = THomeFolders::DataHome(THomePlaces::OfThisProcess(), home);
  if (!SameFolder(dataHome, home)) THomeFolders::MakePrivateFolder(dataHome);
  return dataHome;
}

fs::path DefaultDataFolder(const fs::path& home) {
  const THomePlaces places = THomePlaces::OfThisProcess();
  const fs::path data = THomeFolders::Data(places, home);
  if (!SameFolder(data, places.CurrentFolder)) THomeFolders::MakePrivateFolder(data);
  return data;
}

fs::path ChosenHomeFolder(const fs::path& option) {
  return option.empty() ? DefaultHomeFolder() : fs::absolute(option);
}

fs::path ChosenDataFolder(const fs::path& option, const fs::path& home) {
  return option.empty() ? DefaultDataFolder(home) : fs::absolute(option);
}

}  // namespace vistrel
