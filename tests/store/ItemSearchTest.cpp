/*
 * Tests item search and display through TItemPager over nine known items. Open runs the query for
 * a TItemSearch and a TItemOrder and keeps the matching ItemIDs, which Count, Ids, IdAt and RowOf
 * address. ReadRows and ReadLate fetch the shown column values for chosen ids, and FindText
 * searches the shown text over a range of rows. Title searches are compared with a plain LIKE
 * scan, whether or not the pager used the title index. Other tests cover change-date conditions
 * and summaries, sorting, the title index across edits and a schema upgrade, typed value checks
 * and the tag list.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

#include "core/Schema.h"
#include "store/ItemColumns.h"
#include "store/ItemPager.h"
#include "store/ItemRows.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

// One seeded row: its id, title, tag and the two picture flags stored as IsimgAOk and IsimgBOk.
struct TKnownItem {
  const char *num_iid, *title, *tag;
  int imgA, imgB;
};

// Titles chosen so that wildcards, quotes, case and short patterns each decide a case.
const TKnownItem kItems[] = {
    {"1001", "韩版修身连衣裙", "春季", 1, 1},    {"1002", "韩版宽松T恤", "春季", 0, 1},
    {"1003", "纯棉连衣裙 夏季", "夏季", 1, 0},   {"1004", "Slim DRESS red", "夏季", 0, 0},
    {"1005", "slim dress blue", " 春季 ", 1, 1}, {"1006", "O'Neil 夹克", "", 1, 0},
    {"1007", "100%纯棉衬衫", "秋季", 0, 1},      {"1008", "a_b 标记款", "秋季", 1, 1},
    {"2009", "axb 标记款", "秋季", 0, 0},
};

class ItemSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Store.Opened);
    SQLite::Statement insert(Db(),
                             "insert into tItem(num_iid,title,ItemTag,IsimgAOk,IsimgBOk) "
                             "values(?,?,?,?,?)");
    // Rows are inserted in array order, so on the fresh store their ItemIDs run 1 to 9 in that
    // order; the change rows and ReadRows({1, 2}) below rely on this.
    for (const TKnownItem& item : kItems) {
      // reset lets the one prepared statement run again with new bindings.
      insert.reset();
      insert.bind(1, item.num_iid);
      insert.bind(2, item.title);
      insert.bind(3, item.tag);
      insert.bind(4, item.imgA);
      insert.bind(5, item.imgB);
      insert.exec();
    }
  }
  SQLite::Database& Db() { return Store.Data->conData.Db(); }

  // The num_iids the pager finds, in its order.
  std::vector<std::string> Find(const TItemSearch& search, const TItemOrder& order = {}) {
    // Only num_iid is shown, so Values[0] of each row is the id.
    TItemPager pager(*Store.Data, {"num_iid"});
    EXPECT_TRUE(pager.Open(search, order)) << pager.LastError();
    // The count must agree with the number of ids kept.
    EXPECT_EQ(pager.Count(), pager.Ids().size());
    std::vector<TItemGridRow> rows;
    EXPECT_TRUE(pager.ReadRows(pager.Ids(), rows)) << pager.LastError();
    std::vector<std::string> found;
    for (const auto& r : rows) found.push_back(r.Values[0].AsString());
    return found;
  }
  // What a plain LIKE scan of the table finds for the title text, in row order.
  std::vector<std::string> Scan(const std::string& text) {
    SQLite::Statement q(Db(), "select num_iid from tItem where title like ? order by ItemID");
    // The text is wrapped in % and bound as it is, so a typed % or _ acts as a wildcard in the
    // scan too, and the pager must match that.
    q.bind(1, "%" + text + "%");
    std::vector<std::string> found;
    while (q.executeStep()) found.push_back(q.getColumn(0).getString());
    return found;
  }

  test::TTestDataModule Store;
};

TItemSearch Title(const std::string& text) {
  TItemSearch s;
  s.ByTitle = true;
  s.Title = text;
  return s;
}

}  // namespace

TEST_F(ItemSearchTest, TitleMatchesAsTheScanDoesWithOrWithoutTheIndex) {
  struct {
    const char* text;
    bool indexed;
    std::vector<std::string> expected;
  } cases[] = {
      {"连衣裙", true, {"1001", "1003"}},
      {"修身", false, {"1001"}},             // two characters: the scan
      {"dress", true, {"1004", "1005"}},     // ASCII case does not count
      {"slim%blue", true, {"1005"}},         // "%" typed keeps its meaning
      {"a_b", false, {"1008", "2009"}},      // so does "_"
      {"a_b 标记", true, {"1008", "2009"}},  // a run of three narrows, "_" still a wildcard
      {"O'Neil", true, {"1006"}},            // a quote is text, not SQL
      {"\"Neil", true, {}},                  // a double quote cannot break the index query
      {" 夏季", true, {"1003"}},             // blanks around the text count
      {"100%纯棉", true, {"1007"}},
      {"没有这个宝贝", true, {}},
  };
  // Each text is checked three ways: whether the pager chose the title index, the ids expected,
  // and agreement with the LIKE scan. In these cases a text goes through the index when it holds a
  // run of at least three characters outside % and _.
  for (const auto& c : cases) {
    TItemPager pager(*Store.Data, {});
    // This pager has no columns and is opened only to read which query it built.
    pager.Open(Title(c.text), {});
    EXPECT_EQ(pager.Sql().TitleIndexed, c.indexed) << c.text;
    EXPECT_EQ(Find(Title(c.text)), c.expected) << c.text;
    EXPECT_EQ(Find(Title(c.text)), Scan(c.text)) << c.text;
  }
}

TEST_F(ItemSearchTest, ConditionsCombineAndBlankTextsDoNotCount) {
  TItemSearch none;
  EXPECT_EQ(Find(none).size(), std::size(kItems));

  // Text that is only blanks adds no condition, so this search still finds all nine items.
  TItemSearch blank = Title("   ");
  blank.ByNum_iid = true;
  blank.Num_iid = " ";
  EXPECT_EQ(Find(blank).size(), std::size(kItems));

  TItemSearch tag;  // the tag counts without the title box
  tag.ByItemTag = true;
  tag.ItemTag = "春季";
  // 1005's tag is stored with blanks around it and still matches, so the tag comparison ignores
  // them.
  EXPECT_EQ(Find(tag), (std::vector<std::string>{"1001", "1002", "1005"}));

  TItemSearch titleOnly = Title("韩版");  // a ticked title adds no tag condition
  titleOnly.ItemTag = "夏季";
  EXPECT_EQ(Find(titleOnly), (std::vector<std::string>{"1001", "1002"}));

  TItemSearch pictures;
  pictures.ByImgA = true;
  // ByImgA alone keeps the rows with IsimgAOk set, since ImgAOk starts out true; clearing ImgAOk
  // keeps the other four.
  EXPECT_EQ(Find(pictures), (std::vector<std::string>{"1001", "1003", "1005", "1006", "1008"}));
  pictures.ImgAOk = false;
  EXPECT_EQ(Find(pictures), (std::vector<std::string>{"1002", "1004", "1007", "2009"}));

  TItemSearch all = Title("连衣裙");
  all.ByNum_iid = true;
  all.Num_iid = "100";
  all.ByImgA = true;
  all.ByImgB = true;
  all.ImgBOk = false;
  // The title keeps 1001 and 1003, the id text "100" keeps both, picture A being set keeps both,
  // and picture B being unset leaves only 1003.
  EXPECT_EQ(Find(all), (std::vector<std::string>{"1003"}));
}

TEST_F(ItemSearchTest, ChangedSinceKeepsItemsWithAChangeFromThatDayOn) {
  // ItemIDs 1, 3, 5 and 7 belong to 1001, 1003, 1005 and 1007; 1003 also has an older change.
  Db().exec(
      "insert into tItemChange(ItemID,num_iid,ChangeTime,Field,OldValue,NewValue) values"
      "(1,'1001','2024-05-01 09:00:00','宝贝价格','10','9'),"
      "(3,'1003','2024-05-03 00:00:00','宝贝数量','5','4'),"
      "(3,'1003','2024-04-01 12:00:00','宝贝数量','6','5'),"
      "(5,'1005','2024-05-04 23:59:59','下架','否','是'),"
      "(7,'1007','2024-04-30 23:59:59','宝贝名称','a','b')");
  auto since = [](const std::string& date) {
    TItemSearch s;
    s.ByChangedSince = true;
    s.ChangedSince = date;
    return s;
  };
  struct Case {
    const char* name;
    TItemSearch search;
    std::vector<std::string> found;
  };
  TItemSearch unticked = since("2024-05-02");
  unticked.ByChangedSince = false;
  TItemSearch withTag = since("2024-05-01");
  withTag.ByItemTag = true;
  withTag.ItemTag = "春季";
  TItemSearch withTitle = since("2024-05-01");  // through the title index
  withTitle.ByTitle = true;
  withTitle.Title = "连衣裙";
  // ChangedSince compares against the whole day: a change at that day's first second counts, so
  // 1003 is found from day 3, along with 1005's day-4 change. 1003's older row does not add it
  // twice.
  const Case cases[] = {
      {"from the day's first second", since("2024-05-03"), {"1003", "1005"}},
      {"an earlier change does not count", since("2024-05-02"), {"1003", "1005"}},
      {"every change", since("2024-01-01"), {"1001", "1003", "1005", "1007"}},
      {"none after", since("2024-05-05"), {}},
      {"with the tag", withTag, {"1001", "1005"}},
      {"with the title", withTitle, {"1001", "1003"}},
      {"unticked", unticked, {"1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "2009"}},
      {"blank", since(" "), {"1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "2009"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Find(c.search), c.found);
  }
}

TEST_F(ItemSearchTest, RowsCarryTheirNewestChange) {
  Db().exec(
      "insert into tItemChange(ItemID,num_iid,ChangeTime,Field,OldValue,NewValue) values"
      "(1,'1001','2024-05-01 09:00:00','宝贝价格','10','9'),"
      "(1,'1001','2024-05-02 09:30:00','宝贝数量','5','4')");
  TItemPager pager(*Store.Data, {"num_iid"});
  ASSERT_TRUE(pager.Open({}, {}));
  std::vector<TItemGridRow> rows;
  ASSERT_TRUE(pager.ReadRows({1, 2}, rows)) << pager.LastError();
  ASSERT_EQ(rows.size(), 2u);
  // The summary shows the newer of 1001's two changes, and ItemID 2 has no change, so its
  // LastChange is empty.
  EXPECT_EQ(rows[0].LastChange, "宝贝数量：5 → 4（2024-05-02 09:30）");
  EXPECT_TRUE(rows[1].LastChange.empty());
}

TEST_F(ItemSearchTest, OrderByAColumnOrByRowNumberEitherWay) {
  TItemSearch s = Title("dress");
  // An empty column name orders by ItemID, and true means descending, so 1005 comes before 1004.
  EXPECT_EQ(Find(s, {"", true}), (std::vector<std::string>{"1005", "1004"}));
  TItemSearch tagged;
  tagged.ByItemTag = true;
  tagged.ItemTag = "秋季";
  EXPECT_EQ(Find(tagged, {"num_iid", true}), (std::vector<std::string>{"2009", "1008", "1007"}));
  EXPECT_EQ(Find(tagged, {"title", false}), (std::vector<std::string>{"1007", "1008", "2009"}));
  TItemPager pager(*Store.Data, {});
  // A column name that is not a known one, here with SQL after it, makes Open fail.
  EXPECT_FALSE(pager.Open(s, {"title; drop table tItem", false}));
}

TEST_F(ItemSearchTest, TheIndexFollowsEditsDeletesAndAnOlderFile) {
  TItemPager pager(*Store.Data, {"num_iid"});
  pager.Open(Title("连衣裙"), {});
  const std::vector<long long> ids = pager.Ids();
  ASSERT_EQ(ids.size(), 2u);
  // Retitling 1001 through TItemRows must reach the index: the old word no longer finds it, while
  // the new one does.
  EXPECT_TRUE(TItemRows(*Store.Data).UpdateItemRow(ids[0], {{"title", TVariant("韩版修身毛衣")}}));
  EXPECT_EQ(Find(Title("连衣裙")), (std::vector<std::string>{"1003"}));
  EXPECT_EQ(Find(Title("修身毛衣")), (std::vector<std::string>{"1001"}));
  EXPECT_TRUE(TItemRows(*Store.Data).DeleteItemRows({ids[1]}));
  EXPECT_EQ(Find(Title("连衣裙")), (std::vector<std::string>{}));

  // A file of the previous version gets its index made from the rows it holds.
  Db().exec(
      "DROP TRIGGER trItemTitleInsert; DROP TRIGGER trItemTitleUpdate;"
      "DROP TRIGGER trItemTitleDelete; DROP TABLE tItemTitle; PRAGMA user_version=2");
  // EnsureSchema must rebuild the title index from the rows already stored and raise user_version,
  // so "dress" finds its two items again.
  EnsureSchema(Store.Data->conData);
  EXPECT_EQ(Db().execAndGet("PRAGMA user_version").getInt(), kSchemaVersion);
  EXPECT_EQ(Find(Title("dress")), (std::vector<std::string>{"1004", "1005"}));
}

TEST_F(ItemSearchTest, RowsCarryShortenedLongTextsAndTheFirstMainPicture) {
  // hex of a 2500-byte zeroblob is 5000 characters, long enough to be cut to kMemoPreview in the
  // grid, while ReadItemValue still returns all 5000.
  Db().exec(
      "update tItem set description=hex(zeroblob(2500)), seller_cids='7,8', ItemTag='tag' "
      "where num_iid='1001'");
  // Main pictures are ImgType 0: the one with the lowest position becomes the row's Picture, and
  // the ImgType 1 row is ignored.
  Db().exec(
      "insert into tImgInfo(num_iid,ImgType,position,FileName) values"
      "('1001',0,2,'second'),('1001',0,1,'first'),('1001',1,0,'property')");
  TItemPager pager(*Store.Data, {"num_iid", "description", "nothing", "seller_cids", "ItemTag"});
  // What the row select reads, and what waits for a shown cell: the description and the
  // columns stored after it.
  const bool late[] = {false, true, false, false, true};
  for (size_t c = 0; c < std::size(late); ++c) EXPECT_EQ(pager.IsLate(c), late[c]) << c;
  pager.Open({}, {});
  const std::vector<long long>& ids = pager.Ids();
  std::vector<TItemGridRow> rows;
  // rows[1] is 1001 because ids[0] was asked for second.
  ASSERT_TRUE(pager.ReadRows({ids[1], ids[0], 999999}, rows));
  ASSERT_EQ(rows.size(), 2u);  // the missing row is left out, the order kept
  EXPECT_EQ(rows[1].Values[0].AsString(), "1001");
  EXPECT_EQ(rows[1].Values[3].AsString(), "7,8");
  // The first read leaves the late columns null and LateRead false until ReadLate fills them; the
  // unknown column "nothing" stays null.
  EXPECT_FALSE(rows[1].LateRead);
  EXPECT_TRUE(rows[1].Values[1].IsNull());
  EXPECT_TRUE(rows[1].Values[4].IsNull());
  EXPECT_TRUE(rows[1].Values[2].IsNull());
  EXPECT_EQ(rows[1].Picture, "first");
  EXPECT_EQ(rows[0].Picture, "");

  TItemGridRow gone;  // deleted since its row numbers were read
  gone.ItemID = 999999;
  rows.push_back(gone);
  // ReadLate marks every row as read, even one whose item is gone, and that row keeps empty
  // Values.
  ASSERT_TRUE(pager.ReadLate(rows)) << pager.LastError();
  for (const TItemGridRow& row : rows) EXPECT_TRUE(row.LateRead);
  EXPECT_EQ(rows[1].Values[1].AsString().size(), size_t(TItemPager::kMemoPreview));
  EXPECT_EQ(rows[1].Values[4].AsString(), "tag");
  EXPECT_EQ(rows[1].Values[3].AsString(), "7,8");
  EXPECT_TRUE(rows[2].Values.empty());
  TVariant whole;
  ASSERT_TRUE(TItemRows(*Store.Data).ReadItemValue(ids[0], "description", whole));
  EXPECT_EQ(whole.AsString().size(), 5000u);
}

TEST_F(ItemSearchTest, RowsWithoutLateColumnsAreReadWhole) {
  // Neither column is late, so ReadRows reads them in full, and ReadLate finds nothing left to do
  // but still answers true.
  TItemPager pager(*Store.Data, {"num_iid", "seller_cids"});
  pager.Open({}, {});
  std::vector<long long> ids(pager.Ids().begin(), pager.Ids().begin() + 2);
  std::vector<TItemGridRow> rows;
  ASSERT_TRUE(pager.ReadRows(ids, rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].LateRead && rows[1].LateRead);
  EXPECT_TRUE(pager.ReadLate(rows));
}

TEST_F(ItemSearchTest, TypedValuesAreCheckedAgainstTheColumnKind) {
  struct {
    const char *column, *text;
    bool ok;
    TVariant value;
  } cases[] = {
      {"price", "12.5", true, TVariant(12.5)},
      {"price", "12.3x", false, {}},
      {"price", "", true, TVariant()},
      {"num", "abc", false, {}},
      {"valid_thru", "7", true, TVariant(7)},
      {"valid_thru", "7.5", false, {}},
      {"has_invoice", "1", true, TVariant(1)},
      {"has_invoice", "yes", false, {}},
      {"list_time", "2024-05-20 08:30:00", true, TVariant("2024-05-20 08:30:00")},
      {"list_time", "2024-13-40", false, {}},
      {"title", " 12 ", true, TVariant(" 12 ")},
      {"ItemID", "5", false, {}},
  };
  // Text is parsed by the column's kind: a decimal for price, an integer for valid_thru and
  // has_invoice, a valid date-time for list_time, and title as it is, blanks included. An empty
  // price becomes null, and ItemID is refused.
  for (const auto& c : cases) {
    const TItemColumn* column = FindItemColumn(c.column);
    ASSERT_NE(column, nullptr) << c.column;
    TVariant value;
    std::string error;
    EXPECT_EQ(ItemValueFromText(*column, c.text, value, error), c.ok) << c.column << c.text;
    if (c.ok)
      EXPECT_EQ(value, c.value) << c.column << c.text;
    else
      EXPECT_FALSE(error.empty());
  }
  TItemRows rows(*Store.Data);
  // A column name carrying SQL is refused by UpdateItemRow, with an error left behind.
  EXPECT_FALSE(rows.UpdateItemRow(1, {{"title\"=1 --", TVariant("x")}}));
  EXPECT_FALSE(rows.LastError().empty());
}

TEST_F(ItemSearchTest, TagListIsDistinctTrimmedWithoutBlanks) {
  std::vector<std::string> tags;
  ASSERT_TRUE(TItemRows(*Store.Data).ItemTagList(tags));
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(tags, (std::vector<std::string>{"夏季", "春季", "春季", "秋季"}));
}

TEST_F(ItemSearchTest, TheWholeResultIsCountedAndAnyRowReachedInItsOrder) {
  TItemPager pager(*Store.Data, {"num_iid"});
  ASSERT_TRUE(pager.Open({}, {"", true}));
  ASSERT_EQ(pager.Count(), std::size(kItems));
  // Ordering by ItemID descending sorts the ids the other way, which is_sorted checks over the
  // reversed list.
  EXPECT_TRUE(std::is_sorted(pager.Ids().rbegin(), pager.Ids().rend()));
  // RowOf and IdAt undo each other over the result; outside it both answer -1.
  for (size_t r = 0; r < pager.Count(); ++r) EXPECT_EQ(pager.RowOf(pager.IdAt(r)), (long long)r);
  EXPECT_EQ(pager.RowOf(999999), -1);
  EXPECT_EQ(pager.IdAt(pager.Count()), -1);

  // Deleted items leave the result; the rows after them move up, in the same order.
  const long long first = pager.IdAt(0), third = pager.IdAt(2), last = pager.IdAt(8);
  // Removing rows 0 and 2 moves the ninth row up two places, to row 6.
  pager.Remove({first, third});
  EXPECT_EQ(pager.Count(), std::size(kItems) - 2);
  EXPECT_EQ(pager.RowOf(first), -1);
  EXPECT_EQ(pager.RowOf(last), 6);

  // The last rows of an order by a column are read as soon as the first.
  ASSERT_TRUE(pager.Open({}, {"title", true}));
  std::vector<TItemGridRow> rows;
  ASSERT_TRUE(pager.ReadRows({pager.IdAt(pager.Count() - 1)}, rows));
  EXPECT_EQ(rows.at(0).Values[0].AsString(), "1007");  // "100%纯棉衬衫" sorts first
}

TEST_F(ItemSearchTest, FindLooksAtTheTextsAsShownFromARowOn) {
  // A price, a cid and a long description give FindText formatted numbers and a shortened text to
  // search.
  Db().exec(
      "update tItem set price=12.5 where num_iid='1003';"
      "update tItem set cid=50010850 where num_iid='1005';"
      "update tItem set description='开头说明' || hex(zeroblob(200)) || '末尾秘密' "
      "where num_iid='1002'");
  TItemPager pager(*Store.Data, {"num_iid", "title", "cid", "price", "description", "IsimgAOk"});
  ASSERT_TRUE(pager.Open({}, {}));  // rows 0..8 are the items in kItems order
  struct {
    const char* text;
    size_t from, to;
    long long row;
  } cases[] = {
      {"连衣裙", 0, 9, 0},      {"连衣裙", 1, 9, 2},     {"连衣裙", 3, 9, -1},
      {"连衣裙", 1, 2, -1},     {"dress", 0, 9, 3},      {"DRESS", 4, 9, 4},
      {"12.50", 0, 9, 2},       {"12.5000", 0, 9, -1},   {"50010850", 0, 9, 4},
      {"50010850.0", 0, 9, -1}, {"100%纯", 0, 9, 6},     {"0%棉", 0, 9, -1},
      {"a_b", 0, 9, 7},         {"a_b", 8, 9, -1},       {"开头说明", 0, 9, 1},
      {"末尾秘密", 0, 9, -1},   {"O'Neil", 0, 100, 5},   {"", 0, 9, -1},
  };
  // Range starts are included and ends excluded: from 1 to 2 only row 1 is searched. The price is
  // found as "12.50" but not as "12.5000". % and _ are plain text here, so "0%棉" misses. The
  // description's closing text lies past the preview and is not found, and an empty text finds
  // nothing.
  for (const auto& c : cases)
    EXPECT_EQ(pager.FindText(c.text, c.from, c.to), c.row) << c.text << " from " << c.from;
  // None of these searches leaves an error behind.
  EXPECT_EQ(pager.LastError(), "");
}
