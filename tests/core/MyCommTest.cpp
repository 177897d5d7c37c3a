/*
 * Tests the global MyComm settings object against a temporary store. GetSysSet loads its
 * properties from the key and value rows of tSetSys and falls back to defaults, and a folder
 * property creates its folder when read. Further tests cover SetKey and GetKey, the exit flag that
 * also raises both stop flags, and WlogThr handing a log line to the main thread.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "core/QueueMainThread.h"
#include "support/TestDataModule.h"

using namespace vistrel;

class MyCommTest : public ::testing::Test {
 protected:
  test::TTestDataModule store;
  // Defaults are folders under the store's directory, and the expected paths carry a trailing
  // slash.
  std::string home() const { return store.Dir.Str() + "/"; }
};

TEST_F(MyCommTest, EmptySettingsTableGivesDefaults) {
  ASSERT_TRUE(store.Opened);
  MyComm->GetSysSet();
  EXPECT_EQ(MyComm->ImageItemPath(), home() + "宝贝图片/");
  EXPECT_EQ(MyComm->ImageDescPath(), home() + "宝贝详情图片/");
  EXPECT_EQ(MyComm->AppKeyGetMaxErr(), 5);
  EXPECT_EQ(MyComm->MaxReGetAppKeyCount(), 20);
  EXPECT_EQ(MyComm->ReGetDescDiff(), 7);
  // Reading a folder property creates the folder.
  EXPECT_TRUE(std::filesystem::is_directory(home() + "宝贝图片"));
  // rfind from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(MyComm->ImageItemPathUrl().rfind("file:///", 0), 0u);
}

struct NumberCase {
  const char* stored;  // nullptr: no row
  int expected;
  friend std::ostream& operator<<(std::ostream& o, const NumberCase& c) {
    return o << (c.stored ? std::string("\"") + c.stored + "\"" : std::string("no row"));
  }
};

class ReGetDescDiffTest : public MyCommTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ReGetDescDiffTest, ReadsWholeNumbersOrDefault) {
  if (GetParam().stored) {
    ASSERT_TRUE(MyComm->SetKey("ReGetDescDiff", GetParam().stored));
  }
  MyComm->GetSysSet();
  EXPECT_EQ(MyComm->ReGetDescDiff(), GetParam().expected);
}

// Only a whole number is read, with spaces trimmed and its sign kept; a missing row, an empty
// value, a fraction or letters give the default 7.
INSTANTIATE_TEST_SUITE_P(Cases, ReGetDescDiffTest,
                         ::testing::Values(NumberCase{nullptr, 7}, NumberCase{" 12 ", 12},
                                           NumberCase{"", 7}, NumberCase{"1.5", 7},
                                           NumberCase{"abc", 7}, NumberCase{"-3", -3}));

// An existing row with an empty value yields an empty folder, not the default.
TEST_F(MyCommTest, FolderRowWithEmptyValueGivesEmptyFolder) {
  ASSERT_TRUE(MyComm->SetKey("ImageItemPath", ""));
  MyComm->GetSysSet();
  EXPECT_EQ(MyComm->ImageItemPath(), "");
}

TEST_F(MyCommTest, FolderThatCannotBeCreatedReadsEmpty) {
  // A plain file where a folder is needed makes creating the folders fail.
  test::WriteFile(store.Dir / "afile", "x");
  MyComm->SetImageItemPath(store.Dir.Str() + "/afile/sub/");
  EXPECT_EQ(MyComm->ImageItemPath(), "");
}

TEST_F(MyCommTest, SetKeyUpdatesOneRowAndGetKeyTrims) {
  EXPECT_EQ(MyComm->GetKey("X", "def"), "def");
  ASSERT_TRUE(MyComm->SetKey("X", "  one "));
  ASSERT_TRUE(MyComm->SetKey("X", " two "));
  EXPECT_EQ(MyComm->GetKey("X", "def"), "two");
  TQuery& q = store.Data->qryTempA;
  // One row after two calls shows that the second call updated the first row instead of adding
  // one.
  q.SetSql("select count(*) from tSetSys where cKey='X'");
  q.Open();
  EXPECT_EQ(q.Value(0).AsInt64(), 1);
}

TEST_F(MyCommTest, ExitFlagRaisesBothStopFlags) {
  MyComm->SetbIsExit(false);
  EXPECT_FALSE(MyComm->bStopGet);
  EXPECT_FALSE(MyComm->bStopExp);
  MyComm->SetbIsExit(true);
  EXPECT_TRUE(MyComm->bIsExit());
  EXPECT_TRUE(MyComm->bStopGet);
  EXPECT_TRUE(MyComm->bStopExp);
}

TEST_F(MyCommTest, WlogThrFromAWorkerReturnsAfterTheLineIsWritten) {
  TQueueMainThread main;
  SetMainThread(&main);
  std::atomic<bool> finished{false};
  size_t linesWhenReturned = 0;
  std::thread worker([&] {
    MyComm->WlogThr("来自工作线程");
    // Read in the worker right after WlogThr returns, so a count of 1 shows the line was written
    // before the call came back.
    linesWhenReturned = store.Log.Lines.size();
    finished = true;
  });
  main.ServeUntil([&] { return finished.load(); });
  worker.join();
  // Clears the global so that nothing later reaches this queue after it is destroyed.
  SetMainThread(nullptr);
  ASSERT_EQ(linesWhenReturned, 1u);
  EXPECT_TRUE(std::regex_match(store.Log.Lines[0],
                               std::regex(R"(\[\d\d:\d\d:\d\d\]->来自工作线程)")));
}
