/*
 * Tests TItemStore against a SQLite store opened by the test data module, reading rows back with
 * SQLiteCpp and not through the store. MakeItem and Add build an item and its task flags, and the
 * fixture's helpers query the same connection the store writes through. Parameterized suites add
 * TEMP triggers that raise ABORT. They check that SaveItem then answers -1 and leaves every row as
 * it was, and that the other writes answer false with the reason in LastError. Tests that depend
 * on the clock fix it with SetNow, and TearDown hands SetNow an empty function after every test.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <functional>

#include "api/Item.h"
#include "store/DescImage.h"
#include "store/ItemStore.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

std::unique_ptr<TItem> MakeItem(const std::string& numIid, const std::string& title, int itemImgs,
                                int propImgs, const std::string& urlTag = "a") {
  auto item = std::make_unique<TItem>();
  item->num_iid = numIid;
  item->title = title;
  item->nick = "卖家甲";
  item->_type = "fixed";
  item->desc = "<p>描述</p>";
  item->props = "20000:1;1627207:28341";
  item->price = TCurrency::FromDouble(12.5);
  item->location->state = "浙江";
  item->location->city = "杭州";
  for (int i = 0; i < itemImgs; ++i) {
    auto img = std::make_unique<TItemImg>();
    img->id = 8000000000LL + i;  // beyond 32 bits, as the marketplace's are
    img->position = i;
    img->url = "http://img.example/" + urlTag + "/i" + std::to_string(i) + ".jpg";
    img->FileName = urlTag + "img" + std::to_string(i);
    // Even positions load and odd ones do not, so a saved item always carries both values.
    img->IsLoadOk = i % 2 == 0;
    img->created = TDateTime::FromParts(2010, 5, 1, 8, 30, 0);
    item->item_imgs.push_back(std::move(img));
  }
  for (int i = 0; i < propImgs; ++i) {
    auto img = std::make_unique<TPropImg>();
    img->id = 9000 + i;
    img->position = i;
    // Property picture i gets "1627207:" followed by 28340+i, so picture 0 has "1627207:28340", as
    // the first test checks.
    img->properties = "1627207:" + std::to_string(28340 + i);
    img->url = "http://img.example/" + urlTag + "/p" + std::to_string(i) + ".jpg";
    img->FileName = urlTag + "prop" + std::to_string(i);
    img->IsLoadOk = true;
    item->prop_imgs.push_back(std::move(img));
  }
  return item;
}

// An empty tag means the task carries no tag, which leaves a stored tag in place (see
// ATaskWithoutATagLeavesTheStoredTagAsItIs).
tItemAdd Add(bool imgA, bool imgB = false, const std::string& tag = "20240101") {
  tItemAdd add;
  add.IsimgAOk = imgA;
  add.IsimgBOk = imgB;
  add.ItemTag = tag;
  return add;
}

class ItemStoreTest : public ::testing::Test {
 protected:
  // ASSERT here ends the test before its body runs when the store did not open.
  void SetUp() override { ASSERT_TRUE(data.Opened); }
  void TearDown() override { TItemStore::SetNow({}); }

  SQLite::Database& Db() { return data.Data->conData.Db(); }
  int Count(const std::string& sql) { return Db().execAndGet(sql).getInt(); }
  std::string Text(const std::string& sql) { return Db().execAndGet(sql).getString(); }
  // Picture rows of an item as "type:FileName:url" in table order.
  std::vector<std::string> ImgRows(const std::string& numIid) {
    std::vector<std::string> rows;
    // Ordering by ImgInfoID gives rows in insert order, so comparing vectors checks the order
    // pictures were written in as well as their contents.
    SQLite::Statement s(Db(),
                        "select ImgType, FileName, url from tImgInfo where num_iid=? order by "
                        "ImgInfoID");
    s.bind(1, numIid);
    while (s.executeStep())
      rows.push_back(std::to_string(s.getColumn(0).getInt()) + ":" + s.getColumn(1).getString() +
                     ":" + s.getColumn(2).getString());
    return rows;
  }

  test::TTestDataModule data;
  // This member is declared after data, so it is constructed from a data module that already
  // exists. Swapping the two would hand the store an object that has not been built yet.
  TItemStore store{*data.Data};
};

TEST_F(ItemStoreTest, NewItemFillsItsRowAndPictureRows) {
  auto item = MakeItem("1001", "连衣裙", 2, 1);
  // SaveItem answers the row's ItemID, which is positive on success; the failure tests below
  // expect -1.
  int id = store.SaveItem(*item, Add(true, true, "标签一"));
  ASSERT_GT(id, 0);
  SQLite::Statement s(Db(),
                      "select num_iid,title,location_state,location_city,user_name,item_type,"
                      "description,cateProps,ItemTag,IsimgAOk,IsimgBOk,price,upload_fail_msg,"
                      "local_cid from tItem where ItemID=?");
  s.bind(1, id);
  ASSERT_TRUE(s.executeStep());
  EXPECT_EQ(s.getColumn(0).getString(), "1001");
  EXPECT_EQ(s.getColumn(1).getString(), "连衣裙");
  EXPECT_EQ(s.getColumn(2).getString(), "浙江");
  EXPECT_EQ(s.getColumn(3).getString(), "杭州");
  EXPECT_EQ(s.getColumn(4).getString(), "卖家甲");
  EXPECT_EQ(s.getColumn(5).getString(), "fixed");
  EXPECT_EQ(s.getColumn(6).getString(), "<p>描述</p>");
  EXPECT_EQ(s.getColumn(7).getString(), "20000:1;1627207:28341");
  EXPECT_EQ(s.getColumn(8).getString(), "标签一");
  EXPECT_EQ(s.getColumn(9).getInt(), 1);
  EXPECT_EQ(s.getColumn(10).getInt(), 1);
  EXPECT_DOUBLE_EQ(s.getColumn(11).getDouble(), 12.5);
  // A fresh save writes 0 into the upload failure and local_cid columns.
  EXPECT_EQ(s.getColumn(12).getInt(), 0);
  EXPECT_EQ(s.getColumn(13).getInt(), 0);

  // ImgType is 0 for item pictures and 1 for property pictures, and item pictures are written
  // first.
  EXPECT_EQ(ImgRows("1001"), (std::vector<std::string>{"0:aimg0:http://img.example/a/i0.jpg",
                                                       "0:aimg1:http://img.example/a/i1.jpg",
                                                       "1:aprop0:http://img.example/a/p0.jpg"}));
  EXPECT_EQ(Count("select count(*) from tImgInfo where ItemID=" + std::to_string(id)), 3);
  // The id is read with getInt64 because 8000000001 needs more than 32 bits.
  EXPECT_EQ(Db().execAndGet("select id from tImgInfo where FileName='aimg1'").getInt64(),
            8000000001LL);
  // The image date is stored as text in "YYYY-MM-DD HH:MM:SS" form.
  EXPECT_EQ(Text("select created from tImgInfo where FileName='aimg0'"), "2010-05-01 08:30:00");
  EXPECT_EQ(Text("select properties from tImgInfo where FileName='aprop0'"), "1627207:28340");
  // The picture texts live in the record only.
  EXPECT_EQ(item->picture_status, "1;1;1;");
  // Each entry matches GetItemPicture or GetPropPicture without the url. Item pictures give
  // FileName:1:position:| and property pictures give FileName:2:position:properties|, each ending
  // with ';'.
  EXPECT_EQ(item->picture, "aimg0:1:0:|;aimg1:1:1:|;aprop0:2:0:1627207:28340|;");
}

TEST_F(ItemStoreTest, SavingAStoredItemUpdatesItsRowAndKeepsItsItemID) {
  auto first = MakeItem("2002", "旧标题", 0, 0);
  int id = store.SaveItem(*first, Add(false));
  ASSERT_GT(id, 0);
  // The video column is written outside the store, so the last check can show that an update
  // leaves alone the columns it does not set.
  Db().exec("update tItem set video='kept' where ItemID=" + std::to_string(id));
  auto second = MakeItem("2002", "新标题", 0, 0);
  // The same num_iid finds the stored row, so the save updates it in place and answers the same
  // ItemID.
  EXPECT_EQ(store.SaveItem(*second, Add(false, false, "新标签")), id);
  EXPECT_EQ(Count("select count(*) from tItem"), 1);
  EXPECT_EQ(Text("select title from tItem"), "新标题");
  EXPECT_EQ(Text("select ItemTag from tItem"), "新标签");
  EXPECT_EQ(Text("select video from tItem"), "kept") << "columns the save does not write stay";
}

TEST_F(ItemStoreTest, ATaskWithoutATagLeavesTheStoredTagAsItIs) {
  ASSERT_GT(store.SaveItem(*MakeItem("3003", "甲", 0, 0), Add(false, false, "秋季")), 0);
  ASSERT_GT(store.SaveItem(*MakeItem("3003", "甲二", 0, 0), Add(false, false, "")), 0);
  EXPECT_EQ(Text("select title from tItem where num_iid='3003'"), "甲二");
  EXPECT_EQ(Text("select ItemTag from tItem where num_iid='3003'"), "秋季");
  ASSERT_GT(store.SaveItem(*MakeItem("3004", "乙", 0, 0), Add(false, false, "")), 0);
  // A new item saved with an empty tag may store NULL, so ifnull folds NULL and "" together.
  EXPECT_EQ(Text("select ifnull(ItemTag,'') from tItem where num_iid='3004'"), "");
}

TEST_F(ItemStoreTest, PictureRowsAreReplacedOnlyWhenThePicturesWereFetchedAgain) {
  auto first = MakeItem("3003", "t", 2, 1, "old");
  int id = store.SaveItem(*first, Add(true));
  ASSERT_GT(id, 0);
  const auto oldRows = ImgRows("3003");
  ASSERT_EQ(oldRows.size(), 3u);

  auto notFetched = MakeItem("3003", "t", 3, 3, "new");
  // With IsimgAOk false the three stored rows stay, although this item carries six new pictures.
  EXPECT_EQ(store.SaveItem(*notFetched, Add(false)), id);
  EXPECT_EQ(ImgRows("3003"), oldRows);

  auto fetched = MakeItem("3003", "t", 1, 2, "new");
  // With IsimgAOk true every old row goes and only the new pictures (1 item and 2 property) are
  // written.
  EXPECT_EQ(store.SaveItem(*fetched, Add(true)), id);
  EXPECT_EQ(ImgRows("3003"),
            (std::vector<std::string>{"0:newimg0:http://img.example/new/i0.jpg",
                                      "1:newprop0:http://img.example/new/p0.jpg",
                                      "1:newprop1:http://img.example/new/p1.jpg"}));
}

TEST_F(ItemStoreTest, ItemWithoutPicturesGetsNoPictureRows) {
  auto item = MakeItem("4004", "t", 0, 0);
  // Both list writes answer false when there is nothing to write, even for an ItemID that has no
  // row.
  EXPECT_FALSE(store.SaveItemImgList(1, *item));
  EXPECT_FALSE(store.SavPropImgList(1, *item));
  EXPECT_GT(store.SaveItem(*item, Add(true)), 0);
  EXPECT_EQ(Count("select count(*) from tImgInfo"), 0);
}

TEST_F(ItemStoreTest, SkuTextHasOneTerminatedEntryPerSku) {
  auto item = MakeItem("5005", "t", 0, 0);
  // An item with no SKUs gives "".
  EXPECT_EQ(TItemStore::SkuPropsText(*item), "");
  for (int i = 0; i < 2; ++i) {
    auto sku = std::make_unique<TSku>();
    sku->price = i == 0 ? "10.00" : "12.50";
    sku->quantity = 5 + i;
    sku->outer_id = "K" + std::to_string(i);
    sku->properties = "1627207:2834" + std::to_string(i) + ";20509:28314";
    item->skus.push_back(std::move(sku));
  }
  // Each SKU adds "price:quantity:outer_id:properties;". The properties already contain ';'
  // between pairs, so the first entry is "10.00:5:K0:1627207:28340;20509:28314;".
  const std::string expected =
      "10.00:5:K0:1627207:28340;20509:28314;12.50:6:K1:1627207:28341;20509:28314;";
  EXPECT_EQ(TItemStore::SkuPropsText(*item), expected);
  ASSERT_GT(store.SaveItem(*item, Add(false)), 0);
  EXPECT_EQ(Text("select skuProps from tItem where num_iid='5005'"), expected);
}

TEST_F(ItemStoreTest, ListedItemsCarryTheirPictureCountsInStoringOrder) {
  // Item "2" is stored first and must be listed first, so the order follows storing order and not
  // num_iid.
  ASSERT_GT(store.SaveItem(*MakeItem("2", "乙", 3, 2), Add(true, false, "春")), 0);
  ASSERT_GT(store.SaveItem(*MakeItem("1", "甲", 0, 0), Add(false, true, "夏")), 0);
  Db().exec("insert into tDescImg(num_iid,Url,FileName) values('1','http://x/a.jpg','a')");
  Db().exec("update tItem set price=7.1 where num_iid='1'");

  std::vector<TStoredItem> items;
  // Each call replaces the vector's contents, so the later one-item and empty answers do not keep
  // earlier entries.
  ASSERT_TRUE(store.ListItems(std::nullopt, items));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].num_iid, "2");
  EXPECT_EQ(items[0].price, "12.5");
  EXPECT_TRUE(items[0].IsimgAOk);
  EXPECT_EQ(items[0].ItemPictures, 3);
  EXPECT_EQ(items[0].PropPictures, 2);
  EXPECT_EQ(items[1].title, "甲");
  // The price is updated behind the store to 7.1 and must read back as "7.1", not as the double
  // nearest to it.
  EXPECT_EQ(items[1].price, "7.1") << "money, not the nearest double";
  // DescPictures counts the tDescImg rows that carry the item's num_iid.
  EXPECT_EQ(items[1].DescPictures, 1);

  ASSERT_TRUE(store.ListItems(std::string("夏"), items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].ItemTag, "夏");
  ASSERT_TRUE(store.ListItems(std::string("秋"), items));
  EXPECT_TRUE(items.empty());

  // Once the table is gone the listing fails, and the optional error text names the missing table.
  Db().exec("drop table tDescImg");
  std::string error;
  EXPECT_FALSE(store.ListItems(std::nullopt, items, &error));
  EXPECT_NE(error.find("tDescImg"), std::string::npos) << error;
}

TEST(ItemStorePictureEntry, EntriesOfTheUploadPictureList) {
  TItemImg img;
  img.FileName = "abc";
  img.position = 2;
  img.url = "http://x/y.jpg";
  // The bool adds the url after the '|'. Type 1 marks an item picture and 2 a property picture,
  // whose properties fill the slot that is empty for item pictures.
  EXPECT_EQ(TItemStore::GetItemPicture(img, false), "abc:1:2:|;");
  EXPECT_EQ(TItemStore::GetItemPicture(img, true), "abc:1:2:|http://x/y.jpg;");
  TPropImg prop;
  prop.FileName = "def";
  prop.position = 0;
  prop.properties = "1627207:28341";
  prop.url = "http://x/z.jpg";
  EXPECT_EQ(TItemStore::GetPropPicture(prop, false), "def:2:0:1627207:28341|;");
  EXPECT_EQ(TItemStore::GetPropPicture(prop, true), "def:2:0:1627207:28341|http://x/z.jpg;");
}

// A store failure between deleting the old picture rows and writing the new ones.
struct FailureCase {
  const char* Name;
  bool Stored;  // the item was stored before the failing save
};

// gtest prints a parameter with this function, so failures and listings show the case name instead
// of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

class ItemStoreFailureTest : public ItemStoreTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ItemStoreFailureTest, FailureMidSaveLeavesEveryRowAsItWas) {
  int id = 0;
  std::vector<std::string> oldRows;
  if (GetParam().Stored) {
    auto first = MakeItem("6006", "旧标题", 2, 1, "old");
    id = store.SaveItem(*first, Add(true, true, "旧标签"));
    ASSERT_GT(id, 0);
    oldRows = ImgRows("6006");
  }
  // The trigger matches only the url of the second property picture of the "bad" item. When it
  // fires, SaveItem has already started replacing the picture rows (IsimgAOk is true), so the
  // rollback has rows to restore.
  Db().exec(
      "CREATE TEMP TRIGGER failOnBad BEFORE INSERT ON tImgInfo WHEN NEW.url LIKE '%/bad/p1.jpg' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  auto broken = MakeItem("6006", "新标题", 2, 2, "bad");
  // A marker value, so the test can show that a failed save leaves the item's picture text
  // unwritten.
  broken->picture = "before";
  EXPECT_EQ(store.SaveItem(*broken, Add(true, false, "新标签")), -1);
  EXPECT_NE(store.LastError().find("injected"), std::string::npos) << store.LastError();

  // For a new item oldRows is empty, so no picture row may remain either.
  EXPECT_EQ(ImgRows("6006"), oldRows);
  EXPECT_EQ(broken->picture, "before");
  if (GetParam().Stored) {
    EXPECT_EQ(Text("select title || '|' || ItemTag || '|' || IsimgBOk from tItem"),
              "旧标题|旧标签|1");
  } else {
    EXPECT_EQ(Count("select count(*) from tItem"), 0);
  }
  // The connection is left usable: the next save goes through.
  Db().exec("DROP TRIGGER failOnBad");
  auto again = MakeItem("6006", "再来", 1, 0, "again");
  int againId = store.SaveItem(*again, Add(true));
  EXPECT_GT(againId, 0);
  if (GetParam().Stored) {
    // The rolled-back save did not lose the stored row, so the retry updates it and keeps its
    // ItemID.
    EXPECT_EQ(againId, id);
  }
  // The retry has one item picture and IsimgAOk set, so it replaces whatever was there with
  // exactly one row.
  EXPECT_EQ(ImgRows("6006").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemStoreFailureTest,
                         ::testing::Values(FailureCase{"StoredItem", true},
                                           FailureCase{"NewItem", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every write of the store under a database failure: the failure answer with the reason, never
// an exception; the next call goes through and clears the reason.
struct WriteFailureCase {
  const char* Name;
  const char* Trigger;  // "BEFORE <event> ON <table>"
  // The write under test. It runs once with the trigger in place and once after the trigger is
  // dropped.
  std::function<bool(TItemStore&, TItem&)> Write;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.Name; }

class ItemStoreWriteFailureTest : public ItemStoreTest,
                                  public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(ItemStoreWriteFailureTest, AnswersFalseWithTheReason) {
  auto item = MakeItem("9009", "t", 1, 1);
  // The item is saved first with one picture of each kind. A BEFORE DELETE or UPDATE trigger fires
  // only for rows that exist, so without this save the delete and update writes would meet no
  // trigger.
  const int id = store.SaveItem(*item, Add(true));
  ASSERT_GT(id, 0);
  Db().exec(std::string("CREATE TEMP TRIGGER fail ") + GetParam().Trigger +
            " BEGIN SELECT RAISE(ABORT, 'injected'); END");
  bool answer = true;
  // A database failure must come back as the false answer, not as an exception leaving the store.
  EXPECT_NO_THROW(answer = GetParam().Write(store, *item));
  EXPECT_FALSE(answer);
  EXPECT_NE(store.LastError().find("injected"), std::string::npos) << store.LastError();
  Db().exec("DROP TRIGGER fail");
  EXPECT_TRUE(GetParam().Write(store, *item));
  // A successful call clears the reason that the failing call left behind.
  EXPECT_EQ(store.LastError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ItemStoreWriteFailureTest,
    ::testing::Values(
        WriteFailureCase{"DelItemImg", "BEFORE DELETE ON tImgInfo",
                         [](TItemStore& s, TItem& i) { return s.DelItemImg(i.num_iid, 0); }},
        WriteFailureCase{"SaveItemImgList", "BEFORE INSERT ON tImgInfo",
                         [](TItemStore& s, TItem& i) { return s.SaveItemImgList(1, i); }},
        WriteFailureCase{
            "SaveDecs", "BEFORE UPDATE ON tItem",
            [](TItemStore& s, TItem& i) { return s.SaveDecs(i.num_iid, "<p>新</p>"); }},
        WriteFailureCase{"SaveDecsImage", "BEFORE INSERT ON tDescImg",
                         [](TItemStore& s, TItem& i) {
                           TDecsImage pic("/", 7);
                           pic.num_iid = i.num_iid;
                           pic.Url = "http://img.example/d.jpg";
                           pic.FileName = "d.jpg";
                           return s.SaveDecsImage(pic);
                         }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ItemStoreTest, SaveDecsReplacesOnlyAStoredDescription) {
  auto item = MakeItem("7007", "t", 0, 0);
  ASSERT_GT(store.SaveItem(*item, Add(false)), 0);
  // The description is replaced for a num_iid that has a row.
  EXPECT_TRUE(store.SaveDecs("7007", "<p>新</p>"));
  EXPECT_EQ(Text("select description from tItem"), "<p>新</p>");
  // A num_iid with no row answers false, and no row is created for it.
  EXPECT_FALSE(store.SaveDecs("7008", "<p>x</p>"));
  EXPECT_EQ(Count("select count(*) from tItem"), 1);
}

TEST_F(ItemStoreTest, SavingADescriptionPictureTwiceKeepsOneRowWithTheLaterDate) {
  TDecsImage pic(data.Dir.Str() + "/", 7);
  pic.num_iid = "8008";
  pic.Url = "http://img.example/d.jpg";
  pic.FileName = "first.jpg";
  // The fixed clock supplies loadDate, so the stored date can be compared exactly.
  TItemStore::SetNow([] { return TDateTime::FromParts(2024, 3, 1, 10, 0, 0); });
  EXPECT_TRUE(store.SaveDecsImage(pic));
  pic.FileName = "second.jpg";
  TItemStore::SetNow([] { return TDateTime::FromParts(2024, 3, 2, 11, 0, 0); });
  EXPECT_TRUE(store.SaveDecsImage(pic));
  // The second save with the same num_iid and Url overwrites the first row's FileName and date
  // instead of adding a row.
  EXPECT_EQ(Count("select count(*) from tDescImg"), 1);
  EXPECT_EQ(Text("select FileName || '|' || loadDate from tDescImg"),
            "second.jpg|2024-03-02 11:00:00");
}

// Two workers fetched the shop's banner at once; a third had found the first one's file before
// the second's row was written. Its item still gets a row for the file it shows.
TEST_F(ItemStoreTest, AReusedPictureIsRecordedThoughANewerDownloadOfItsAddressExists) {
  // Two downloads of url 'u' are one second apart, so second.jpg is the newer one.
  Db().exec(
      "insert into tDescImg(num_iid,url,FileName,loadDate) values"
      "('1','u','first.jpg','2024-03-01 10:00:00'),('2','u','second.jpg','2024-03-01 10:00:01')");
  TDecsImage pic(data.Dir.Str() + "/", 7);
  pic.num_iid = "3";
  pic.Url = "u";
  pic.FileName = "first.jpg";
  EXPECT_TRUE(store.SaveReusedDecsImage(pic)) << store.LastError();
  EXPECT_EQ(Text("select FileName || '|' || loadDate from tDescImg where num_iid='3'"),
            "first.jpg|2024-03-01 10:00:00");

  pic.FileName = "gone.jpg";  // no row names it: refused with the reason
  pic.num_iid = "4";
  EXPECT_FALSE(store.SaveReusedDecsImage(pic));
  EXPECT_NE(store.LastError().find("gone.jpg"), std::string::npos) << store.LastError();
  // Nothing is written when the refusal comes.
  EXPECT_EQ(Count("select count(*) from tDescImg where num_iid='4'"), 0);
}

// The reuse window counts whole days with their fractions from the newest download.
struct ReuseCase {
  const char* Name;
  // Age of the newest download of 'u' at the fixed now; the window asked for below is 7 days.
  double AgeDays;
  bool Found;
};

void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.Name; }

class ImageExistsTest : public ItemStoreTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(ImageExistsTest, RecentDownloadIsFoundWithinTheWindow) {
  const TDateTime now = TDateTime::FromParts(2024, 6, 15, 12, 0, 0);
  TItemStore::SetNow([now] { return now; });
  // TDateTime's Value is shifted by a number of days, fractions included, so 6.9 gives a point 6
  // days and 21.6 hours before now.
  auto at = [&](double daysAgo) { return TDateTime{now.Value - daysAgo}.ToString(); };
  // An older download of the same picture by another item, and one of another picture.
  Db().exec("insert into tDescImg(num_iid,url,FileName,loadDate) values('1','u','old.jpg','" +
            at(GetParam().AgeDays + 30) + "')");
  Db().exec("insert into tDescImg(num_iid,url,FileName,loadDate) values('2','u','new.jpg','" +
            at(GetParam().AgeDays) + "')");
  // A fresh row of another url ('v') must not make 'u' count as found.
  Db().exec("insert into tDescImg(num_iid,url,FileName,loadDate) values('2','v','v.jpg','" + at(0) +
            "')");
  std::string name = "unchanged";
  // In the 6.9-day case new.jpg is inside the 7-day window and fills name. At 7.1 days nothing
  // qualifies, and name keeps its earlier value.
  EXPECT_EQ(store.ImageExists("u", name, 7), GetParam().Found);
  EXPECT_EQ(name, GetParam().Found ? "new.jpg" : "unchanged");
}

INSTANTIATE_TEST_SUITE_P(Ages, ImageExistsTest,
                         ::testing::Values(ReuseCase{"SixPointNineDays", 6.9, true},
                                           ReuseCase{"SevenPointOneDays", 7.1, false},
                                           ReuseCase{"JustNow", 0.0, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ItemStoreTest, UnknownPictureIsNotFound) {
  std::string name = "unchanged";
  EXPECT_FALSE(store.ImageExists("http://nowhere/x.jpg", name, 7));
  EXPECT_EQ(name, "unchanged");
}

}  // namespace
