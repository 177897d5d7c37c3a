/*
 * Checks TDataCompactor on an SQLite data file. It reads how many pages are free out of the total,
 * judges compaction worth it from a fifth of the pages free, and compacts only then, reporting
 * sizes and LastError. TTestDataModule gives an open store, and LeaveFreePages makes free pages in
 * its file.
 */
#include "core/DataCompactor.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "support/FreePages.h"
#include "support/TestDataModule.h"

using namespace vistrel;

// 20 of 100 free is exactly a fifth, so worth it; 19 is not. No pages at all is never worth it.
TEST(DataCompactor, WorthItFromAFifthOfThePagesFree) {
  struct {
    long long Free, Pages;
    bool Worth;
  } cases[] = {{0, 0, false},      {0, 100, false},   {19, 100, false}, {20, 100, true},
               {199, 1000, false}, {200, 1000, true}, {90, 100, true}};
  for (const auto& c : cases)
    EXPECT_EQ((TDataCompactor::TFreeSpace{c.Free, c.Pages}.WorthCompacting()), c.Worth)
        << c.Free << "/" << c.Pages;
}

// The data module keeps its connection open, as the programs do while another thread compacts.
TEST(DataCompactor, FreedFileShrinksAndKeepsItsRowsUnderAnOpenConnection) {
  test::TTestDataModule store;
  ASSERT_TRUE(store.Opened);
  ASSERT_TRUE(MyComm->SetKey("kept", "value"));
  // Leaves about 300 pages free.
  test::LeaveFreePages(store.Data->DataFile(), 300);

  TDataCompactor compactor(store.Data->DataFile());
  TDataCompactor::TFreeSpace space;
  ASSERT_TRUE(compactor.ReadFreeSpace(space)) << compactor.LastError();
  EXPECT_GE(space.FreePages, 290);
  ASSERT_TRUE(space.WorthCompacting());
  ASSERT_TRUE(compactor.CompactWhenWorthIt()) << compactor.LastError();
  // With 4096-byte pages, this holds only when the file shrank by more than 289 pages.
  EXPECT_LT(compactor.BytesAfter() + 290 * 4096, compactor.BytesBefore() + 4096);
  ASSERT_TRUE(compactor.ReadFreeSpace(space));
  EXPECT_EQ(space.FreePages, 0);
  // The open connection reads and writes on, past the rewritten schema.
  EXPECT_EQ(MyComm->GetKey("kept", ""), "value");
  EXPECT_TRUE(MyComm->SetKey("later", "1"));
  EXPECT_EQ(MyComm->GetKey("later", ""), "1");
}

TEST(DataCompactor, LittleFreeSpaceLeavesTheFileAlone) {
  test::TTestDataModule store;
  ASSERT_TRUE(store.Opened);
  // Leaves some pages free, but fewer than a fifth, as the ASSERT below requires.
  test::LeaveFreePages(store.Data->DataFile(), 50, 400);
  TDataCompactor compactor(store.Data->DataFile());
  TDataCompactor::TFreeSpace before, after;
  ASSERT_TRUE(compactor.ReadFreeSpace(before));
  ASSERT_GE(before.FreePages, 1);
  ASSERT_FALSE(before.WorthCompacting()) << before.FreePages << "/" << before.Pages;
  // Returns false when not worth it, and the page counts stay the same.
  EXPECT_FALSE(compactor.CompactWhenWorthIt());
  ASSERT_TRUE(compactor.ReadFreeSpace(after));
  EXPECT_EQ(after.FreePages, before.FreePages);
  EXPECT_EQ(after.Pages, before.Pages);
}

TEST(DataCompactor, MissingFileIsAnError) {
  test::TTempDir dir;
  TDataCompactor compactor(dir / "Data.db");
  TDataCompactor::TFreeSpace space;
  EXPECT_FALSE(compactor.ReadFreeSpace(space));
  EXPECT_FALSE(compactor.LastError().empty());
  // Reading free space of a missing file must not leave a new Data.db behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "Data.db"));
}
