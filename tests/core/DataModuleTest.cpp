#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/Schema.h"
#include "core/WalCheckpointer.h"
#include "support/RecordingDialogs.h"
#include "support/TempDir.h"
#include "support/TestDataModule.h"

using namespace vistrel;

TEST(DataModule, NewFileGetsEveryTableInWalMode) {
  test::TTestDataModule store;
  ASSERT_TRUE(store.Opened);
  SQLite::Database& db = store.Data->conData.Db();
  for (const char* table : {"tItem", "tImgInfo", "tDescImg", "tAppKeyInfo", "tSetSys"})
    EXPECT_TRUE(db.tableExists(table)) << table;
  EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
  // The columns later code reads by name.
  TQuery q(store.Data->conData);
  q.SetSql("select * from tItem");
  q.Open();
  for (const char* col : {"ItemID", "num_iid", "IsimgAOk", "IsimgBOk", "ItemTag", "skuProps",
                          "LoadTime", "is_lighting_consigment"})
    EXPECT_GE(q.FieldIndex(col), 0) << col;
}

TEST(DataModule, UniqueItemNumbers) {
  test::TTestDataModule store;
  SQLite::Database& db = store.Data->conData.Db();
  db.exec("insert into tItem(num_iid) values('1')");
  EXPECT_THROW(db.exec("insert into tItem(num_iid) values('1')"), SQLite::Exception);
}

// Files that are not databases, whatever their size, down to one byte (which SQLite itself
// would take for an empty database and overwrite).
class BrokenDataFile : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenDataFile, IsRefusedAndLeftAsItWas) {
  test::TTempDir dir;
  const std::string garbage = GetParam();
  test::WriteFile(dir / "Data.db", garbage);
  test::TRecordingDialogs dialogs;
  TdmData data(dir.Path());
  EXPECT_FALSE(data.DataModuleCreate());
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  // The file and SQLite's reason, in the seller's words first.
  EXPECT_EQ(dialogs.Boxes[0].text.rfind("连接数据库失败！\n" + (dir / "Data.db").string() +
                                            "：文件不是数据库（",
                                        0),
            0u)
      << dialogs.Boxes[0].text;
  EXPECT_EQ(dialogs.Boxes[0].caption, "系统提示");
  EXPECT_EQ(test::ReadFile(dir / "Data.db"), garbage);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BrokenDataFile,
                         ::testing::Values(std::string(1, 'x'), std::string(1, '\0'),
                                           std::string("SQLite format"), std::string(99, 'x'),
                                           std::string(4096, 'x')));

// A database of another program gets our tables only when the seller agrees; a "no" leaves it
// as it was. Ours (whatever the case of a table's name) and an empty one are opened at once.
TEST(DataModule, AnotherProgramsDatabaseIsChangedOnlyWhenTheSellerAgrees) {
  struct TCase {
    const char* Sql;
    bool Answer;
    bool Asked;
    bool Opened;
  } cases[] = {
      {"create table customers(id integer)", false, true, false},
      {"create table customers(id integer)", true, true, true},
      {"create table TSETSYS(cKey text, cValue text, dChgDate text); create table other(y)", false,
       false, true},
      {"", false, false, true},
  };
  for (const TCase& c : cases) {
    test::TTempDir dir;
    {
      SQLite::Database made((dir / "Data.db").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      if (*c.Sql) made.exec(c.Sql);
    }
    const std::string before = test::ReadFile(dir / "Data.db");
    test::TRecordingDialogs dialogs(c.Answer);
    TdmData data(dir.Path());
    EXPECT_EQ(data.DataModuleCreate(), c.Opened) << c.Sql;
    ASSERT_EQ(dialogs.Boxes.size(), c.Asked ? 1u : 0u) << c.Sql;
    if (c.Asked) {
      EXPECT_NE(dialogs.Boxes[0].text.find((dir / "Data.db").string() + " 不是本程序的数据库"),
                std::string::npos)
          << dialogs.Boxes[0].text;
    }
    if (!c.Opened) {
      data.conData.Close();
      EXPECT_EQ(test::ReadFile(dir / "Data.db"), before) << c.Sql;
    } else {
      EXPECT_TRUE(data.conData.Db().tableExists("tItem")) << c.Sql;
    }
  }
}

TEST(DataModule, EmptyFileBecomesADatabase) {
  test::TTempDir dir;
  test::WriteFile(dir / "Data.db", "");
  TdmData data(dir.Path());
  ASSERT_TRUE(data.DataModuleCreate());
  EXPECT_TRUE(data.conData.Db().tableExists("tItem"));
}

// As another program holds the store for a moment while it closes (its last checkpoint).
TEST(DataModule, AStoreHeldForAMomentIsWaitedForOnOpen) {
  test::TTempDir dir;
  ASSERT_TRUE(TdmData(dir.Path()).DataModuleCreate());
  auto holder =
      std::make_unique<SQLite::Database>((dir / "Data.db").string(), SQLite::OPEN_READWRITE);
  holder->exec("PRAGMA locking_mode=EXCLUSIVE");
  holder->exec("BEGIN EXCLUSIVE; COMMIT");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.reset();
  });
  test::TRecordingDialogs dialogs;
  TdmData data(dir.Path());
  EXPECT_TRUE(data.DataModuleCreate()) << (dialogs.Boxes.empty() ? "" : dialogs.Boxes[0].text);
  release.join();
}

TEST(DataModule, CompactionFailureLeavesTheFileAsItWas) {
  test::TTestDataModule store;
  ASSERT_TRUE(store.Opened);
  SQLite::Database& db = store.Data->conData.Db();
  db.exec("insert into tSetSys(cKey,cValue) values('k','v')");
  // A second connection in a write transaction holds the file.
  SQLite::Database other(store.Data->DataFile().string(), SQLite::OPEN_READWRITE);
  other.exec("BEGIN IMMEDIATE");
  other.exec("insert into tSetSys(cKey,cValue) values('k2','v2')");
  db.setBusyTimeout(100);
  EXPECT_FALSE(store.Data->MyCompactDatabase());
  other.exec("ROLLBACK");
  EXPECT_EQ(MyComm->GetKey("k", ""), "v");
  EXPECT_EQ(MyComm->GetKey("k2", "none"), "none");
  EXPECT_TRUE(store.Data->MyCompactDatabase());
  EXPECT_EQ(MyComm->GetKey("k", ""), "v");
}

TEST(Query, AppendEditPostAndAutoNumber) {
  test::TTestDataModule store;
  TQuery& q = store.Data->qryTempA;
  q.SetSql("select * from tItem where num_iid=:num_iid");
  q.SetParam("num_iid", "42");
  q.Open();
  ASSERT_TRUE(q.IsEmpty());
  q.Append();
  q.SetField("num_iid", "42");
  q.SetField("title", "标题");
  q.Post();
  long long id = q.FieldByName("ItemID").AsInt64();
  EXPECT_GT(id, 0);
  EXPECT_FALSE(q.FieldByName("LoadTime").IsNull());

  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  q.Edit();
  q.SetField("TITLE", "新标题");
  q.Post();
  q.Open();
  EXPECT_EQ(q.FieldByName("title").AsString(), "新标题");
  EXPECT_EQ(q.FieldByName("ItemID").AsInt64(), id);
  EXPECT_THROW(q.FieldByName("nope"), std::out_of_range);
}

TEST(Query, DistinctSelectsOfOneTableAreReadOnly) {
  test::TTestDataModule store;
  TQuery q(store.Data->conData);
  q.SetSql("insert into tSetSys(cKey,cValue) values(:k,:v)");
  for (const auto& [k, v] : {std::pair{"key1", "1"}, {"key2", "2"}, {"key3", "2"}}) {
    q.SetParam("k", k);
    q.SetParam("v", v);
    q.ExecSql();
  }
  for (const char* text : {"select distinct cValue from tSetSys where cKey like 'key%'",
                           "SELECT DISTINCT cValue FROM tSetSys where cKey like 'key%'"}) {
    SCOPED_TRACE(text);
    q.SetSql(text);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldNames(), std::vector<std::string>{"cValue"});
    EXPECT_THROW(q.Edit(), std::exception);
  }
}

TEST(Query, ReusedTextsTakeOnlyTheirOwnValues) {
  test::TTestDataModule store;
  TQuery insert(store.Data->conData);
  insert.SetSql("insert into tSetSys(cKey,cValue) values(:k,:v)");
  insert.SetParam("k", "a");
  insert.SetParam("v", "1");
  insert.ExecSql();
  // The same text again, without a value: it must not keep the earlier one.
  insert.ClearParams();
  insert.SetParam("k", "b");
  insert.ExecSql();

  TQuery first(store.Data->conData), second(store.Data->conData);
  for (TQuery* q : {&first, &second}) q->SetSql("select cValue from tSetSys where cKey=:k");
  first.SetParam("k", "a");
  second.SetParam("k", "b");
  first.Open();
  second.Open();
  EXPECT_EQ(first.FieldByName("cValue").AsString(), "1");
  EXPECT_TRUE(second.FieldByName("cValue").IsNull());
  second.ClearParams();
  second.Open();
  EXPECT_TRUE(second.IsEmpty());
}

TEST(Query, FailedStatementsHoldNothingOpen) {
  test::TTestDataModule store;
  TQuery q(store.Data->conData);
  q.SetSql("insert into tSetSys(cKey,cValue) values('k','v')");
  q.ExecSql();
  EXPECT_THROW(q.ExecSql(), SQLite::Exception);
  // The second row stops the query part-way.
  q.SetSql("insert into tSetSys(cKey,cValue) values('l','not json')");
  q.ExecSql();
  q.SetSql(
      "select json(case cKey when 'k' then '{}' else cValue end) AS j from tSetSys order by cKey");
  EXPECT_THROW(q.Open(), SQLite::Exception);
  // Compaction refuses to run while any statement is part-way through.
  EXPECT_TRUE(store.Data->MyCompactDatabase());
  // The text that failed runs again once its data is mended.
  store.Data->conData.Db().exec("update tSetSys set cValue='[1]' where cKey='l'");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  q.Next();
  EXPECT_EQ(q.FieldByName("j").AsString(), "[1]");
}

TEST(Query, ManyTextsAndAReconnect) {
  test::TTestDataModule store;
  TQuery q(store.Data->conData);
  // More distinct texts than the connection keeps prepared.
  for (int i = 0; i < 450; ++i) {
    q.SetSql("select " + std::to_string(i) + " AS n");
    q.Open();
    ASSERT_EQ(q.FieldByName("n").AsInt64(), i);
  }
  const std::string file = store.Data->conData.FileName();
  store.Data->conData.Close();
  store.Data->conData.Open(file);
  q.SetSql("select 7 AS n");
  q.Open();
  EXPECT_EQ(q.FieldByName("n").AsInt64(), 7);
}

TEST(DataModule, OlderSchemaIsBroughtUpToDate) {
  test::TTestDataModule store;
  SQLite::Database& db = store.Data->conData.Db();
  // A first-version file: it still had the index on picture addresses.
  db.exec("CREATE INDEX ixImgInfoUrl ON tImgInfo(url); PRAGMA user_version=1");
  db.exec("insert into tImgInfo(num_iid,url,ImgType) values('1','http://a/1.jpg',0)");
  EnsureSchema(store.Data->conData);
  EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), kSchemaVersion);
  EXPECT_EQ(db.execAndGet("select count(*) from sqlite_master where name='ixImgInfoUrl'").getInt(),
            0);
  EXPECT_EQ(db.execAndGet("select url from tImgInfo").getString(), "http://a/1.jpg");
}

TEST(DataModule, TheLogIsCopiedBackInTheBackground) {
  test::TTestDataModule store;
  TConnection& connection = store.Data->conData;
  const std::string file = connection.FileName();
  const auto log = std::filesystem::path(file + "-wal");
  // About 20 pages of the log per commit, past the mark many times over.
  const std::string big(60000, 'x');
  TQuery q(connection);
  q.SetSql("insert into tItem(num_iid, description) values(:n, :d)");
  for (int i = 0; i < 800; ++i) {
    q.SetParam("n", std::to_string(i));
    q.SetParam("d", big);
    q.ExecSql();
  }
  for (int wait = 0; wait < 500 && connection.BackgroundCheckpoints() == 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(connection.BackgroundCheckpoints(), 0);

  // The last connection to close leaves everything in the file and no log.
  connection.Close();
  EXPECT_FALSE(std::filesystem::exists(log));
  SQLite::Database reader(file, SQLite::OPEN_READONLY);
  EXPECT_EQ(reader.execAndGet("select count(*) from tItem").getInt(), 800);
}

// Commits that keep coming leave every copy behind the newest one, and a log copied only
// partly never starts again. Past the mark the rest is copied inside the hook that holds the
// commits back; here a reader that keeps the first copy from reaching the end stands for those
// commits, and leaves inside the hook.
TEST(DataModule, PastTheMarkTheLogIsCopiedToItsEndWithTheCommitsHeldBack) {
  test::TTempDir dir;
  const std::string file = (dir / "log.db").string();
  SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("PRAGMA journal_mode=WAL");
  db.exec("CREATE TABLE t(b BLOB)");
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  SQLite::Database reader(file, SQLite::OPEN_READONLY);
  reader.exec("BEGIN");
  EXPECT_EQ(reader.execAndGet("SELECT count(*) FROM t").getInt(), 0);

  std::atomic<int> holds{0};
  constexpr int kMark = 10;
  TWalCheckpointer checkpointer(db.getHandle(), file, kMark,
                                [&](const std::function<void()>& copy) {
                                  reader.exec("COMMIT");
                                  copy();
                                  ++holds;
                                  return true;
                                });
  // One commit of a page per row, five times the mark.
  db.exec("BEGIN");
  for (int i = 0; i < 5 * kMark; ++i) db.exec("INSERT INTO t VALUES(zeroblob(3000))");
  db.exec("COMMIT");
  for (int wait = 0; wait < 1000 && checkpointer.CompletedQuiet() == 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(holds, 1);
  EXPECT_EQ(checkpointer.CompletedQuiet(), 1);

  // Everything was copied: the next commit writes the log from its beginning.
  db.exec("INSERT INTO t VALUES(zeroblob(3000))");
  SQLite::Statement probe(db, "PRAGMA wal_checkpoint(PASSIVE)");
  ASSERT_TRUE(probe.executeStep());
  EXPECT_LT(probe.getColumn(1).getInt(), kMark) << "pages in the log";
}
