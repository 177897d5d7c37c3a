/*
 * Tests how the home folder, the data home and the data folder are chosen from a set of places:
 * the program folder and whether it is the program's own, the XDG config and data homes, the
 * current folder and whether it holds data, and a VISTREL_HOME value. Each parameter case starts
 * from one fixed set of places and changes only what it needs. Home is computed first and then
 * passed to DataHome and Data. Other tests check that MakePrivateFolder creates owner-only
 * folders, and that OfThisProcess reads the process environment, which that test sets and then
 * unsets.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "core/HomeFolders.h"
#include "support/TempDir.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

// A program in /opt/v/bin run from /work by a user whose XDG folders are the usual ones.
THomePlaces Places() {
  // The first case changes nothing and expects the program folder as home, so in these places the
  // program folder counts as its own unless a case sets ProgramFolderOwn to false.
  THomePlaces p;
  p.ProgramFolder = "/opt/v/bin/";
  p.ConfigHome = "/home/u/.config";
  p.DataHome = "/home/u/.local/share";
  p.CurrentFolder = "/work";
  return p;
}

// Edit changes the baseline places. Home, DataHome and Data are the expected results. Name becomes
// the test's name through the generator lambda at the end of the instantiation.
struct TCase {
  const char* Name;
  std::function<void(THomePlaces&)> Edit;
  fs::path Home, DataHome, Data;
};

class HomeFoldersTest : public ::testing::TestWithParam<TCase> {};

// Home is passed on rather than recomputed, so a case's DataHome and Data are checked against the
// home this same case produced.
TEST_P(HomeFoldersTest, OneRuleForBothPrograms) {
  const TCase& c = GetParam();
  THomePlaces places = Places();
  c.Edit(places);
  const fs::path home = THomeFolders::Home(places);
  EXPECT_EQ(home, c.Home);
  EXPECT_EQ(THomeFolders::DataHome(places, home), c.DataHome);
  EXPECT_EQ(THomeFolders::Data(places, home), c.Data);
}

// In InstalledCopyStartedWhereADataDbLies, home and data home still get vistrel appended to the
// XDG folders, but data stays in /work because CurrentHoldsData is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, HomeFoldersTest,
    ::testing::Values(TCase{"ProgramInAFolderOfItsOwn", [](THomePlaces&) {}, "/opt/v/bin/",
                            "/opt/v/bin/", "/work"},
                      TCase{"InstalledCopy", [](THomePlaces& p) { p.ProgramFolderOwn = false; },
                            "/home/u/.config/vistrel", "/home/u/.local/share/vistrel",
                            "/home/u/.local/share/vistrel"},
                      TCase{"InstalledCopyStartedWhereADataDbLies",
                            [](THomePlaces& p) {
                              p.ProgramFolderOwn = false;
                              p.CurrentHoldsData = true;
                            },
                            "/home/u/.config/vistrel", "/home/u/.local/share/vistrel", "/work"},
                      TCase{"VistrelHomeWins",
                            [](THomePlaces& p) {
                              p.ProgramFolderOwn = false;
                              p.VistrelHome = "/srv/vh";
                            },
                            "/srv/vh", "/srv/vh", "/work"},
                      TCase{"OtherXdgFolders",
                            [](THomePlaces& p) {
                              p.ProgramFolderOwn = false;
                              p.ConfigHome = "/x/conf";
                              p.DataHome = "/x/data";
                            },
                            "/x/conf/vistrel", "/x/data/vistrel", "/x/data/vistrel"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A trailing separator does not stop the config home from being recognised. A different last name,
// vistrel2, is not recognised, so that home serves as its own data home.
TEST(HomeFolders, AHomeGivenAsTheConfigFolderWithASeparatorStillMeansTheDataHome) {
  const THomePlaces p = Places();
  EXPECT_EQ(THomeFolders::DataHome(p, "/home/u/.config/vistrel/"), "/home/u/.local/share/vistrel");
  EXPECT_EQ(THomeFolders::DataHome(p, "/home/u/.config/vistrel2"), "/home/u/.config/vistrel2");
}

// Every folder this call creates, including new parents, must be mode 0700. Calling it again on an
// existing folder succeeds, and a path that runs under a regular file fails.
TEST(HomeFolders, PrivateFolderAndItsNewParentsAreOwnerOnly) {
  test::TTempDir dir;
  const fs::path folder = dir / "a/b/vistrel";
  ASSERT_TRUE(THomeFolders::MakePrivateFolder(folder));
  for (const fs::path& made : {dir / "a", dir / "a/b", folder}) {
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  EXPECT_TRUE(THomeFolders::MakePrivateFolder(folder));  // there already
  test::WriteFile(dir / "file", "x");
  EXPECT_FALSE(THomeFolders::MakePrivateFolder(dir / "file/sub"));
}

// The live rule: an installed copy is told by its marker even where root may write its folder.
TEST(HomeFolders, ThisProcessReadsTheEnvironment) {
  test::TTempDir dir;
  // getenv may return null, so an unset HOME is kept as an empty string for the restore at the
  // end.
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", (dir / "conf").c_str(), 1);
  // A relative XDG_DATA_HOME is expected to be ignored, so the data home falls back to
  // HOME/.local/share.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", dir.Str().c_str(), 1);
  // An empty VISTREL_HOME is expected to count as unset.
  setenv("VISTREL_HOME", "", 1);
  const THomePlaces p = THomePlaces::OfThisProcess();
  EXPECT_EQ(p.ConfigHome, dir / "conf");
  EXPECT_EQ(p.DataHome, dir / ".local/share");
  EXPECT_TRUE(p.VistrelHome.empty());
  EXPECT_TRUE(p.ProgramFolderOwn);  // the test's own build folder
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  unsetenv("VISTREL_HOME");
  setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
