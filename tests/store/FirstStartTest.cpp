/*
 * Checks IsFirstStart against a fresh test store after one setup statement per case. Only a store
 * with no app key row and no item row counts as a first start, and a store whose item table was
 * dropped does not count either. Each case's Name becomes the test name.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "store/FirstStart.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

struct TFirstStartCase {
  const char* Name;
  const char* Setup;  // SQL run on a fresh store
  bool First;
};

class FirstStartTest : public ::testing::TestWithParam<TFirstStartCase> {};

TEST_P(FirstStartTest, OnlyAStoreWithoutKeysAndItemsIsAFirstStart) {
  test::TTestDataModule store;
  ASSERT_TRUE(store.Opened);
  // A case with an empty Setup runs no SQL, so the Fresh case checks the store exactly as it was
  // opened.
  if (*GetParam().Setup) store.Data->conData.Db().exec(GetParam().Setup);
  EXPECT_EQ(IsFirstStart(*store.Data), GetParam().First);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStartTest,
    ::testing::Values(
        TFirstStartCase{"Fresh", "", true},
        TFirstStartCase{"AKey", "insert into tAppKeyInfo(appkey) values('1')", false},
        TFirstStartCase{"AnItem", "insert into tItem(num_iid,title) values('1','t')", false},
        TFirstStartCase{"ARestedKeyOnly", "insert into tAppKeyInfo(appkey,IsOk) values('1',0)",
                        false},
        // A store it cannot read is no reason to show the guide.
        TFirstStartCase{"Broken", "drop table tItem", false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
