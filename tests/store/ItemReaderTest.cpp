/*
 * Tests TItemReader over a store seeded with four items whose ItemIDs have gaps. Portion reads
 * hand each row to a callback, return how many rows they handed over, and move the caller's
 * `after` to the last ItemID read, so repeated calls page through the table. Counts and picture
 * reads are checked on the same rows. A last test removes the tables and expects every read to
 * fail with the SQLite reason, without throwing, and to leave the shared scratch queries inactive.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <functional>

#include "api/ItemImg.h"
#include "core/Query.h"
#include "store/ItemReader.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

class ItemReaderTest : public ::testing::Test {
 protected:
  // ItemIDs 1, 2, 5 and 7 leave gaps, so paging has to follow ItemID values, not positions; three
  // of the items share tag "a".
  ItemReaderTest() {
    for (const char* row : {"(1,'101','a')", "(2,'102','b')", "(5,'105','a')", "(7,'107','a')"})
      Db().exec(std::string("insert into tItem(ItemID,num_iid,ItemTag) values") + row);
  }
  SQLite::Database& Db() { return data.Data->conData.Db(); }
  // What `read` hands over, as num_iid values.
  std::vector<std::string> Handed(const std::function<int(const TItemReader::TRowFunc&)>& read,
                                  int& answer) {
    std::vector<std::string> ids;
    // Collects each handed row's num_iid, while the read's own return value is passed out through
    // `answer`.
    answer = read([&](const TQuery& row) { ids.push_back(row.FieldByName("num_iid").AsString()); });
    return ids;
  }

  test::TTestDataModule data;
  TItemReader reader{*data.Data};
};

TEST_F(ItemReaderTest, ItemsInPortionsByTheirNumber) {
  long long after = 0;
  int answer = 0;
  EXPECT_EQ(Handed([&](auto each) { return reader.ReadItemsAfter(after, 2, each); }, answer),
            (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(answer, 2);
  // after is now 2, the ItemID of the last row handed over, so the next call starts above it and
  // finds 5 and 7.
  EXPECT_EQ(after, 2);
  EXPECT_EQ(Handed([&](auto each) { return reader.ReadItemsAfter(after, 2, each); }, answer),
            (std::vector<std::string>{"105", "107"}));
  EXPECT_EQ(after, 7);
  EXPECT_TRUE(
      Handed([&](auto each) { return reader.ReadItemsAfter(after, 2, each); }, answer).empty());
  // Past the last item the read hands over nothing and answers 0.
  EXPECT_EQ(answer, 0);

  after = 1;
  // Starting after ItemID 1 with tag "a" and a limit of 5, item 101 is skipped because its ItemID
  // is not above 1.
  EXPECT_EQ(
      Handed([&](auto each) { return reader.ReadItemsOfTagAfter("a", after, 5, each); }, answer),
      (std::vector<std::string>{"105", "107"}));
  EXPECT_EQ(reader.CountItems(), 4);
  EXPECT_EQ(reader.CountItemsOfTag("a"), 3);
  EXPECT_EQ(reader.CountItemsOfTag(""), 0);
  // Of the three ids, 105 and 101 are stored and 999 is not, so the count is 2.
  EXPECT_EQ(reader.CountStoredIds({"105", "999", "101"}), 2);
  EXPECT_EQ(Handed([&](auto each) { return reader.ReadItem("999", each); }, answer).size(), 0u);
  EXPECT_EQ(answer, 0);
}

TEST_F(ItemReaderTest, PictureRowsInTableOrder) {
  // Rows are inserted out of position order. ImgType 0 rows come back from ReadItemImgs in table
  // order, so "second" comes before "first", and the ImgType 1 row goes to ReadPropImgs instead.
  Db().exec(
      "insert into tImgInfo(num_iid,ImgType,position,FileName,properties) values"
      "('101',0,1,'second',''),('101',1,0,'prop','1:2'),('101',0,0,'first',''),"
      "('102',0,0,'other','')");
  Db().exec("insert into tDescImg(num_iid,url,FileName) values('101','http://d/1.jpg','d1')");
  TObjectList<TItemImg> imgs;
  TObjectList<TPropImg> props;
  std::vector<TDescImgRow> desc;
  ASSERT_TRUE(reader.ReadItemImgs("101", imgs));
  ASSERT_TRUE(reader.ReadPropImgs("101", props));
  ASSERT_TRUE(reader.ReadDescImgs("101", desc));
  ASSERT_EQ(imgs.size(), 2u);
  EXPECT_EQ(imgs[0]->FileName, "second");
  EXPECT_EQ(imgs[1]->FileName, "first");
  ASSERT_EQ(props.size(), 1u);
  EXPECT_EQ(props[0]->properties, "1:2");
  ASSERT_EQ(desc.size(), 1u);
  EXPECT_EQ(desc[0].Url, "http://d/1.jpg");
  EXPECT_EQ(desc[0].FileName, "d1");
}

// Every read over a store whose tables are gone: the failure answer with the reason, never an
// exception, and the shared scratch queries left idle for the next user.
TEST_F(ItemReaderTest, ReadsOfABrokenStoreAnswerFailureWithTheReason) {
  // Removes or renames every table the reads use, so each query fails with "no such table".
  Db().exec("drop table tImgInfo; drop table tDescImg; alter table tItem rename to tGone");
  long long after = 0;
  TObjectList<TItemImg> imgs;
  TObjectList<TPropImg> props;
  std::vector<TDescImgRow> desc;
  auto none = [](const TQuery&) {};
  // Each entry answers true when its read gave the failure answer: -1 for counts and row reads,
  // false for picture reads.
  const std::vector<std::pair<const char*, std::function<bool()>>> reads = {
      {"CountItems", [&] { return reader.CountItems() == -1; }},
      {"CountItemsOfTag", [&] { return reader.CountItemsOfTag("a") == -1; }},
      {"CountStoredIds", [&] { return reader.CountStoredIds({"101"}) == -1; }},
      {"ReadItem", [&] { return reader.ReadItem("101", none) == -1; }},
      {"ReadItemsAfter", [&] { return reader.ReadItemsAfter(after, 5, none) == -1; }},
      {"ReadItemsOfTagAfter",
       [&] { return reader.ReadItemsOfTagAfter("a", after, 5, none) == -1; }},
      {"ReadItemImgs", [&] { return !reader.ReadItemImgs("101", imgs); }},
      {"ReadPropImgs", [&] { return !reader.ReadPropImgs("101", props); }},
      {"ReadDescImgs", [&] { return !reader.ReadDescImgs("101", desc); }},
  };
  for (const auto& [name, failed] : reads) {
    bool answer = false;
    EXPECT_NO_THROW(answer = failed()) << name;
    EXPECT_TRUE(answer) << name;
    EXPECT_NE(reader.LastError().find("no such table"), std::string::npos)
        << name << ": " << reader.LastError();
    EXPECT_FALSE(data.Data->qryTempA.Active()) << name;
    EXPECT_FALSE(data.Data->qryTempB.Active()) << name;
  }
  // A failed portion read must leave the caller's after untouched.
  EXPECT_EQ(after, 0);
}

}  // namespace
