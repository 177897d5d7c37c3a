// Linked with the open-call watch of debug builds, whatever this build's type.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>

#include <cstdio>
#include <fstream>

#include "core/AtomicFile.h"
#include "core/StoreFiles.h"
#include "core/dmData.h"
#include "support/TempDir.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

// A store opened by the data module, with its log and shared memory on disk.
class StoreFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each death test re-runs the test binary in a fresh child up to the dying statement, so SetUp
    // builds the store and its files there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(data.DataModuleCreate());
    // A write makes SQLite create the log file that is checked next.
    data.conData.Db().exec("insert into tSetSys(cKey,cValue) values('k','v')");
    ASSERT_TRUE(fs::exists(dir / "Data.db-wal"));
  }
  // Declared before data, so the directory exists when data is built from it, and it outlives
  // data.
  test::TTempDir dir;
  TdmData data{dir.Path()};
};

TEST_F(StoreFiles, NamesTheDatabaseAndItsCompanionsOnly) {
  // Paths are compared after ".." is resolved; a same-named file in the parent directory is not
  // the store's.
  struct Case {
    fs::path File;
    bool Listed;
  } cases[] = {
      {dir / "Data.db", true},
      {dir / "Data.db-wal", true},
      {dir / "Data.db-shm", true},
      {dir / "Data.db-journal", true},
      {dir.Path() / "sub" / ".." / "Data.db", true},
      {dir / "Data.db.bak", false},
      {dir / "Data.dbx", false},
      {dir / "shop.csv", false},
      {dir.Path().parent_path() / "Data.db", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TStoreFiles::Contains(c.File), c.Listed) << c.File;
  const fs::path here = fs::current_path();
  // Relative names resolve against the current directory, which is restored afterwards so that
  // other tests are unaffected.
  fs::current_path(dir.Path());
  EXPECT_TRUE(TStoreFiles::Contains("Data.db-shm"));
  EXPECT_TRUE(TStoreFiles::ContainsPath("Data.db-shm", dir.Str().c_str()));
  EXPECT_FALSE(TStoreFiles::ContainsPath("Data.db-shm", "/elsewhere"));
  fs::current_path(here);
}

TEST_F(StoreFiles, AreNeitherWrittenNorReadAsPlainFiles) {
  std::string error, text;
  // The atomic writer and the whole-file reader both refuse store files, and the store still
  // answers afterwards.
  EXPECT_FALSE(WriteFileAtomically(dir / "Data.db", "x", 0644, &error));
  EXPECT_NE(error.find("数据库文件"), std::string::npos) << error;
  EXPECT_FALSE(ReadWholeFile(dir / "Data.db-wal", text));
  EXPECT_EQ(data.conData.Db().execAndGet("select cValue from tSetSys where cKey='k'").getString(),
            "v");
}

TEST_F(StoreFiles, SqliteItselfOpensThemFreely) {
  // A second connection and a new table: SQLite opens the files again, past the watch.
  SQLite::Database other((dir / "Data.db").string(), SQLite::OPEN_READWRITE);
  other.exec("create table t(a)");
  other.exec("insert into t values(1)");
  EXPECT_EQ(data.conData.Db().execAndGet("select count(*) from t").getInt(), 1);
  // Other files in the same directory open normally.
  std::ofstream(dir / "shop.csv") << "other files open as ever";
  EXPECT_TRUE(fs::exists(dir / "shop.csv"));
}

TEST_F(StoreFiles, AnyOtherOpenStopsTheProgramLoudly) {
  const std::string shm = (dir / "Data.db-shm").string();
  EXPECT_DEATH(std::ifstream in(shm), "数据库文件被 SQLite 以外的代码打开");
  EXPECT_DEATH(std::fopen((dir / "Data.db").c_str(), "rb"), "Data.db");
  // The directory change happens in the child, so it does not move this process.
  EXPECT_DEATH(
      {
        fs::current_path(dir.Path());
        std::ifstream in("Data.db-wal");
      },
      "Data.db-wal");
}

}  // namespace
