/*
 * Checks TAtomicFile, which writes into a hidden temporary file beside the target and puts it in
 * place only on Commit. Dropping it uncommitted removes the temporary, and a failed Commit leaves
 * the target as it was. Names, OpenDescriptors and MakeOld inspect the folder, the process's open
 * descriptors and file ages. Other tests cover ReadWholeFile and WriteFileAtomically, and
 * RemoveStaleTempFiles, which deletes only old, unlocked temporaries of one extension.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "core/AtomicFile.h"
#include "support/TempDir.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Counts the entries of /proc/self/fd (Linux). The iterator's own descriptor is counted each time,
// so comparing two counts cancels it out.
size_t OpenDescriptors() {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Sets the file's modification time 30 hours back, past the 24-hour limit the clean-up is given.
void MakeOld(const fs::path& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(30));
}

TEST(AtomicFile, CommitReplacesTheTargetWhole) {
  test::TTempDir dir;
  test::WriteFile(dir / "a.txt", "old");
  TAtomicFile file;
  std::string error;
  // The mode 0600 asked for at Open is the one the committed file must end with, not the old
  // file's mode.
  ASSERT_TRUE(file.Open(dir / "a.txt", 0600, &error)) << error;
  file.Write("new ");
  file.Write(std::string(300 * 1024, 'x'));  // past the buffer: written while open
  EXPECT_EQ(test::ReadFile(dir / "a.txt"), "old") << "the target changes only on commit";
  ASSERT_TRUE(file.Commit(&error)) << error;
  EXPECT_EQ(test::ReadFile(dir / "a.txt"), "new " + std::string(300 * 1024, 'x'));
  EXPECT_EQ(fs::status(dir / "a.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Only the target is left after Commit: the temporary was renamed, not copied.
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"a.txt"});
}

// Read in blocks: sizes around a block's edge, and bytes of every value, come back exactly.
TEST(ReadWholeFile, GivesBackEveryByte) {
  test::TTempDir dir;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537},
                      size_t{300000}}) {
    std::string bytes;
    while (bytes.size() < size) bytes += all;
    bytes.resize(size);
    test::WriteFile(dir / "f.bin", bytes);
    // Starts with text in it, so an append instead of a replace would be caught.
    std::string read = "left over";
    ASSERT_TRUE(ReadWholeFile(dir / "f.bin", read)) << size;
    EXPECT_EQ(read, bytes) << size;
  }
  std::string read;
  EXPECT_FALSE(ReadWholeFile(dir / "missing.bin", read));
}

TEST(AtomicFile, UncommittedFileLeavesNothing) {
  test::TTempDir dir;
  test::WriteFile(dir / "a.txt", "old");
  {
    TAtomicFile file;
    ASSERT_TRUE(file.Open(dir / "a.txt"));
    file.Write("lost");
    // While open there are two entries, the target and its temporary.
    EXPECT_EQ(Names(dir.Path()).size(), 2u);
  }
  EXPECT_EQ(test::ReadFile(dir / "a.txt"), "old");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"a.txt"});
}

TEST(AtomicFile, FailedCommitKeepsTheTargetAndClosesEverything) {
  test::TTempDir dir;
  fs::create_directory(dir / "taken");  // a folder cannot be replaced by a file
  test::WriteFile(dir / "taken" / "inside", "kept");
  // Taken before Open, so an equal count after the failed Commit shows the temporary's descriptor
  // was closed.
  const size_t before = OpenDescriptors();
  TAtomicFile file;
  ASSERT_TRUE(file.Open(dir / "taken"));
  file.Write("data");
  std::string error;
  EXPECT_FALSE(file.Commit(&error));
  // The error names the target.
  EXPECT_NE(error.find("taken"), std::string::npos) << error;
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"taken"});
  EXPECT_EQ(test::ReadFile(dir / "taken" / "inside"), "kept");
}

TEST(AtomicFile, OpenFailsInAMissingFolder) {
  test::TTempDir dir;
  TAtomicFile file;
  std::string error;
  // Open and WriteFileAtomically both fail when the parent folder does not exist.
  EXPECT_FALSE(file.Open(dir / "no" / "a.txt", 0644, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WriteFileAtomically(dir / "no" / "b.txt", "x"));
}

// Temporary files of ".csv" writers in a folder: which a clean-up takes, and why not the rest.
TEST(RemoveStaleTempFiles, TakesOnlyOldUnheldTemporariesOfTheExtension) {
  test::TTempDir dir;
  // Shows that matching ignores case (".SHOP.CSV.") and accepts a one-character name and an
  // all-digit six-character suffix.
  const std::vector<std::string> taken = {".shop.csv.Ab3XyZ", ".SHOP.CSV.q1w2e3", ".a.csv.000000"};
  const std::vector<std::string> kept = {
      ".fresh.csv.Ab3XyZ",  // written lately
      ".notes.txt.Ab3XyZ",  // another kind of file
      "shop.csv.Ab3XyZ",    // not hidden
      ".shop.csv.Ab3Xy",    // five random characters
      ".shop.csv.Ab3X-Z",   // not a mkstemp name
      ".csv.Ab3XyZ",        // no name before the extension
      ".shop.csv",          // the name alone
  };
  for (const auto& name : taken) test::WriteFile(dir / name, "x");
  for (const auto& name : kept) test::WriteFile(dir / name, "x");
  // A folder with a matching name is kept, since only files are taken.
  fs::create_directory(dir / ".folder.csv.Ab3XyZ");
  for (const auto& e : fs::directory_iterator(dir.Path()))
    if (e.path().filename() != ".fresh.csv.Ab3XyZ") MakeOld(e.path());
  // A live writer's file, old as well: its lock keeps it.
  TAtomicFile live;
  ASSERT_TRUE(live.Open(dir / "live.csv"));
  MakeOld(live.TempName());

  // Returns the paths it removed; only files older than 24 hours are candidates.
  auto removed = RemoveStaleTempFiles(dir.Path(), ".csv", std::chrono::hours(24));
  std::set<std::string> removedNames;
  for (const auto& path : removed) removedNames.insert(path.filename().string());
  EXPECT_EQ(removedNames, std::set<std::string>(taken.begin(), taken.end()));
  std::set<std::string> left(kept.begin(), kept.end());
  left.insert(".folder.csv.Ab3XyZ");
  left.insert(fs::path(live.TempName()).filename().string());
  EXPECT_EQ(Names(dir.Path()), left);
}

}  // namespace
