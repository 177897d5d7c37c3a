/*
 * Tests TItemHistory against items saved through TItemStore. A second save of a stored item
 * records one change row per changed field. A gone mark is recorded, kept and lifted, and changes
 * are read back by item, by time, by change-id mark and as the newest per item. The fixture pins
 * TItemStore's clock to a fixed month and hour with the day taken from `day`, so a test sets a
 * step's change time by assigning `day` before a save or mark. MakeItem builds the same item for
 * an id every time, so a test alters just the fields whose changes it wants to see recorded.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <functional>

#include "api/Item.h"
#include "core/Schema.h"
#include "store/ItemHistory.h"
#include "store/ItemRows.h"
#include "store/ItemStore.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

// Fixed text, price, count and outer id, two loaded pictures whose url and file name carry the id,
// and one sku; saving this twice under one id changes nothing.
std::unique_ptr<TItem> MakeItem(const std::string& numIid) {
  auto item = std::make_unique<TItem>();
  item->num_iid = numIid;
  item->title = "连衣裙";
  item->nick = "卖家甲";
  item->desc = "<p>描述</p>";
  item->price = TCurrency::FromDouble(12.5);
  item->num = 30;
  item->outer_id = "A-1";
  for (int i = 0; i < 2; ++i) {
    auto img = std::make_unique<TItemImg>();
    img->position = i;
    img->url = "http://img.example/" + numIid + "/i" + std::to_string(i) + ".jpg";
    img->FileName = numIid + "img" + std::to_string(i);
    img->IsLoadOk = true;
    item->item_imgs.push_back(std::move(img));
  }
  // The history writes the sku set as price, quantity and properties joined by colons, with a
  // semicolon after each sku, as the sku case's expected text shows.
  auto sku = std::make_unique<TSku>();
  sku->price = "12.50";
  sku->quantity = 10;
  sku->properties = "1627207:28341";
  item->skus.push_back(std::move(sku));
  return item;
}

// IsimgAOk tells the store whether the item came with its pictures; with false the stored picture
// set is not compared, as the description test shows.
tItemAdd Add(bool pictures) {
  tItemAdd add;
  add.IsimgAOk = pictures;
  add.ItemTag = "春季";
  return add;
}

// Renders each change as "id field: old -> new", so whole histories compare as plain string lists.
std::vector<std::string> Texts(const std::vector<TItemChange>& rows) {
  std::vector<std::string> texts;
  for (const auto& r : rows)
    texts.push_back(r.num_iid + " " + r.Field + ": " + r.OldValue + " -> " + r.NewValue);
  return texts;
}

class ItemHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.Opened);
    // The lambda reads `day` on every call, so a test moves the clock just by assigning it;
    // TearDown clears the hook so the pinned clock does not outlive the fixture.
    TItemStore::SetNow([this] { return TDateTime::FromParts(2024, 5, day, 10); });
  }
  void TearDown() override { TItemStore::SetNow({}); }

  SQLite::Database& Db() { return data.Data->conData.Db(); }
  int Count(const std::string& sql) { return Db().execAndGet(sql).getInt(); }
  std::vector<std::string> History(const std::string& id) {
    std::vector<TItemChange> rows;
    // EXPECT rather than ASSERT because the helper returns a value; a failed read still reports
    // LastError and yields an empty list.
    EXPECT_TRUE(history.HistoryOf(id, rows)) << history.LastError();
    return Texts(rows);
  }

  int day = 1;
  test::TTestDataModule data;
  // store and history are declared after data, so they are built on the data module that is
  // already open.
  TItemStore store{*data.Data};
  TItemHistory history{*data.Data};
};

TEST_F(ItemHistoryTest, ASaveOverAStoredItemRecordsEachChangedFieldOnly) {
  struct Case {
    const char* name;
    std::function<void(TItem&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"price", [](TItem& i) { i.price = TCurrency::FromDouble(9.9); }, "宝贝价格: 12.5 -> 9.9"},
      {"num", [](TItem& i) { i.num = 7; }, "宝贝数量: 30 -> 7"},
      {"title", [](TItem& i) { i.title = "新款连衣裙"; }, "宝贝名称: 连衣裙 -> 新款连衣裙"},
      {"outer id", [](TItem& i) { i.outer_id = "B-2"; }, "商家编码: A-1 -> B-2"},
      {"pictures", [](TItem& i) { i.item_imgs[1]->url = "http://img.example/x.jpg"; },
       "宝贝图片: http://img.example/{id}/i0.jpg http://img.example/{id}/i1.jpg -> "
       "http://img.example/{id}/i0.jpg http://img.example/x.jpg"},
      {"sku", [](TItem& i) { i.skus[0]->quantity = 3; },
       "销售属性组合: 12.50:10::1627207:28341; -> 12.50:3::1627207:28341;"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case takes a fresh id counting up from 5000, so its first save is a first download and
    // records nothing.
    const std::string id = std::to_string(5000 + n++);
    ASSERT_GT(store.SaveItem(*MakeItem(id), Add(true)), 0) << c.name;
    EXPECT_TRUE(History(id).empty()) << c.name << ": a first download records nothing";
    auto changed = MakeItem(id);
    c.change(*changed);
    ASSERT_GT(store.SaveItem(*changed, Add(true)), 0) << c.name;
    std::string expected = c.expected;
    // Puts this case's id in place of every {id} marker; the pictures case holds three of them.
    for (size_t at; (at = expected.find("{id}")) != std::string::npos;) expected.replace(at, 4, id);
    EXPECT_EQ(History(id), std::vector<std::string>{id + " " + expected}) << c.name;
    // A third save with the same change matches the stored values, so the history must still hold
    // only the one row.
    auto again = MakeItem(id);
    c.change(*again);
    ASSERT_GT(store.SaveItem(*again, Add(true)), 0);
    EXPECT_EQ(History(id).size(), 1u) << c.name << ": nothing changed, nothing recorded";
  }
}

TEST_F(ItemHistoryTest, TheDescriptionIsComparedByItsDigestAndPicturesOnlyWhenReplaced) {
  ASSERT_GT(store.SaveItem(*MakeItem("6001"), Add(true)), 0);
  auto changed = MakeItem("6001");
  changed->desc = "<p>新的描述</p>";
  changed->item_imgs.clear();  // fetched without pictures: the stored set is not compared
  ASSERT_GT(store.SaveItem(*changed, Add(false)), 0);
  const auto rows = History("6001");
  ASSERT_EQ(rows.size(), 1u);
  // rfind at position 0 checks that the row starts with the id and the description field's label.
  EXPECT_EQ(rows[0].rfind("6001 宝贝描述: ", 0), 0u) << rows[0];
  EXPECT_EQ(rows[0].find("描述</p>"), std::string::npos) << "digests, not the texts";
}

TEST_F(ItemHistoryTest, StoredIdsAreFoundAcrossBatches) {
  for (const char* id : {"7001", "7002", "7003"}) ASSERT_GT(store.SaveItem(*MakeItem(id), Add(false)), 0);
  std::vector<std::string> ids;
  // 1200 unknown ids with the three stored ones placed near the start, at position 700 and at the
  // end, so a lookup that works in batches has to find ids in more than one batch.
  for (int i = 0; i < 1200; ++i) ids.push_back(std::to_string(100000 + i));
  ids.insert(ids.begin() + 3, "7001");
  ids.insert(ids.begin() + 700, "7003");
  ids.push_back("7002");
  std::unordered_set<std::string> stored;
  ASSERT_TRUE(history.StoredIds(ids, stored)) << history.LastError();
  EXPECT_EQ(stored, (std::unordered_set<std::string>{"7001", "7002", "7003"}));
}

TEST_F(ItemHistoryTest, StoredItemsAreChosenByShopTagOrIdentifiers) {
  for (const char* id : {"7101", "7102", "7103"}) ASSERT_GT(store.SaveItem(*MakeItem(id), Add(false)), 0);
  Db().exec("UPDATE tItem SET user_name='卖家乙', ItemTag='秋季' WHERE num_iid='7102'");
  auto ids = [this](const TStoredChoice& choice) {
    std::vector<TStoredRef> items;
    EXPECT_TRUE(history.ItemsOf(choice, items)) << history.LastError();
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.num_iid);
    return out;
  };
  // The first two TStoredChoice fields are the shop, matched against the user_name column, and the
  // tag. A blank field adds no condition, and when both are given an item must match both.
  EXPECT_EQ(ids({"卖家甲", "", {}, {}}), (std::vector<std::string>{"7101", "7103"}));
  EXPECT_EQ(ids({"", "秋季", {}, {}}), (std::vector<std::string>{"7102"}));
  Db().exec("UPDATE tItem SET ItemTag='秋季' WHERE num_iid='7103'");
  EXPECT_EQ(ids({"卖家甲", "秋季", {}, {}}), (std::vector<std::string>{"7103"}));
  EXPECT_EQ(ids({"卖家乙", "夏季", {}, {}}), (std::vector<std::string>{}));
  // Identifiers come back in the order given, a repeated one only once and an unknown one left
  // out.
  EXPECT_EQ(ids({"", "", {"7103", "9999", "7101", "7103"}}),
            (std::vector<std::string>{"7103", "7101"}));
  // By row numbers, as the item manager lists them: in that order, unknown ones left out.
  const long long first = Db().execAndGet("SELECT ItemID FROM tItem WHERE num_iid='7101'").getInt64();
  const long long third = Db().execAndGet("SELECT ItemID FROM tItem WHERE num_iid='7103'").getInt64();
  TStoredChoice rows;
  rows.ItemIDs = {third, 99999, first, third};
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"7103", "7101"}));
}

TEST_F(ItemHistoryTest, AGoneItemIsMarkedOnceKeptAndLiftedWhenItComesBack) {
  ASSERT_GT(store.SaveItem(*MakeItem("8001"), Add(true)), 0);
  // An id that was never saved answers NotStored.
  EXPECT_EQ(history.MarkGone("9999", "宝贝已下架或不存在"), TGoneMark::NotStored);
  day = 2;
  EXPECT_EQ(history.MarkGone("8001", "宝贝已下架或不存在"), TGoneMark::Marked);
  day = 3;
  // A second mark on a later day answers AlreadyMarked, and the since value read below is still
  // day 2's, not day 3's.
  EXPECT_EQ(history.MarkGone("8001", "宝贝已下架或不存在"), TGoneMark::AlreadyMarked);
  // A marked item keeps its row and both picture rows.
  EXPECT_EQ(Count("SELECT count(*) FROM tItem WHERE num_iid='8001'"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM tImgInfo WHERE num_iid='8001'"), 2);
  EXPECT_EQ(Db().execAndGet("SELECT since || ' ' || reason FROM tItemGone").getString(),
            "2024-05-02 10:00:00 宝贝已下架或不存在");
  // The mark itself adds one history row for the gone field.
  EXPECT_EQ(History("8001"), std::vector<std::string>{"8001 下架: 否 -> 是"});

  day = 4;
  // Saving the item again removes its tItemGone row and records the reverse change; the history
  // lists the newest row first.
  ASSERT_GT(store.SaveItem(*MakeItem("8001"), Add(true)), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM tItemGone"), 0);
  EXPECT_EQ(History("8001"), (std::vector<std::string>{"8001 下架: 是 -> 否", "8001 下架: 否 -> 是"}));
}

TEST_F(ItemHistoryTest, ChangesAreReadNewestFirstBySinceAndItem) {
  // These first saves happen on day 1, the fixture's default, and record nothing.
  for (const char* id : {"9001", "9002"}) ASSERT_GT(store.SaveItem(*MakeItem(id), Add(false)), 0);
  auto save = [this](const std::string& id, int d, int num) {
    day = d;
    auto item = MakeItem(id);
    item->num = num;
    ASSERT_GT(store.SaveItem(*item, Add(false)), 0);
  };
  save("9001", 2, 20);
  save("9002", 3, 21);
  save("9001", 4, 22);
  std::vector<TItemChange> rows;
  // An empty filter reads every change, newest first. 9001's two rows chain 30 -> 20 -> 22 because
  // each save is compared with the stored row, not with the first download.
  ASSERT_TRUE(history.Changes({}, rows));
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"9001 宝贝数量: 20 -> 22",
                                                   "9002 宝贝数量: 30 -> 21",
                                                   "9001 宝贝数量: 30 -> 20"}));
  EXPECT_EQ(rows[0].ChangeTime, "2024-05-04 10:00:00");
  EXPECT_EQ(rows[0].Title, "连衣裙");
  // A since value of day 3 keeps rows at or after that day: day 3 and day 4, two of the three.
  ASSERT_TRUE(history.Changes({"2024-05-03", {}}, rows));
  EXPECT_EQ(rows.size(), 2u);
  ASSERT_TRUE(history.Changes({"", {"9002"}}, rows));
  EXPECT_EQ(Texts(rows), std::vector<std::string>{"9002 宝贝数量: 30 -> 21"});
  // The rows expected here are the newest change of each of the two items, newest first; 9001's
  // day-2 change is left out.
  ASSERT_TRUE(history.LastChanges(rows));
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"9001 宝贝数量: 20 -> 22",
                                                   "9002 宝贝数量: 30 -> 21"}));
  // What was recorded after a mark, as a run reads back its own changes.
  long long last = -1;
  // The newest change id equals the first row LastChanges returned.
  ASSERT_TRUE(history.LastChangeID(last));
  EXPECT_EQ(last, rows[0].ChangeID);
  save("9002", 5, 23);
  // The third filter field is a change-id mark: only rows recorded after it are read, here just
  // 9002's day-5 change.
  ASSERT_TRUE(history.Changes({"", {}, last}, rows));
  EXPECT_EQ(Texts(rows), std::vector<std::string>{"9002 宝贝数量: 21 -> 23"});
  // The mark and the id filter combine, and 9001 has nothing after the mark.
  ASSERT_TRUE(history.Changes({"", {"9001"}, last}, rows));
  EXPECT_TRUE(rows.empty());

  // The history follows its item out of the store.
  const long long itemId = Db().execAndGet("SELECT ItemID FROM tItem WHERE num_iid='9001'").getInt64();
  // Deleting the item's row through TItemRows must also take its change rows with it.
  ASSERT_TRUE(TItemRows(*data.Data).DeleteItemRows({itemId}));
  EXPECT_EQ(Count("SELECT count(*) FROM tItemChange WHERE num_iid='9001'"), 0);
}

TEST_F(ItemHistoryTest, TheNewestChangeOfEachListedItemInOneLine) {
  for (const char* id : {"9101", "9102", "9103", "9104"})
    ASSERT_GT(store.SaveItem(*MakeItem(id), Add(false)), 0);
  auto itemId = [this](const char* id) {
    return Db().execAndGet(std::string("SELECT ItemID FROM tItem WHERE num_iid='") + id + "'").getInt64();
  };
  day = 2;
  auto cheaper = MakeItem("9101");
  cheaper->price = TCurrency::FromDouble(9.9);
  ASSERT_GT(store.SaveItem(*cheaper, Add(false)), 0);
  day = 3;
  auto renamed = MakeItem("9101");
  renamed->price = TCurrency::FromDouble(9.9);
  renamed->title = "夏季新款雪纺连衣裙女装修身显瘦长款过膝裙子气质大码宽松百褶中长款";
  ASSERT_GT(store.SaveItem(*renamed, Add(false)), 0);
  // 9102 is marked on day 3 and never comes back, so its newest change is the mark, summarised
  // with the mark's reason.
  ASSERT_EQ(history.MarkGone("9102", "宝贝已下架或不存在"), TGoneMark::Marked);
  day = 4;
  ASSERT_EQ(history.MarkGone("9103", "宝贝已下架或不存在"), TGoneMark::Marked);
  ASSERT_GT(store.SaveItem(*MakeItem("9103"), Add(false)), 0);  // back again

  std::unordered_map<long long, TItemChange> last;
  // 99999 is no item id and gets no entry in the map.
  ASSERT_TRUE(history.LastChangesOf(
      {itemId("9101"), itemId("9102"), itemId("9103"), itemId("9104"), 99999}, last))
      << history.LastError();
  ASSERT_EQ(last.size(), 3u);  // 9104 never changed
  struct Case {
    const char* id;
    std::string summary;
  };
  const Case cases[] = {
      // The newest wins; long values are shortened to a line.
      {"9101", "宝贝名称：连衣裙 → 夏季新款雪纺连衣裙女装修身显瘦长款过膝裙子气质大码宽松百褶中…（2024-05-03 10:00）"},
      {"9102", "下架：宝贝已下架或不存在（2024-05-03 10:00）"},
      {"9103", "下架：是 → 否（2024-05-04 10:00）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(last.count(itemId(c.id)));
    EXPECT_EQ(ChangeSummary(last[itemId(c.id)]), c.summary);
  }
  // The history itself keeps the whole value and the reason of the mark.
  std::vector<TItemChange> rows;
  ASSERT_TRUE(history.HistoryOf("9102", rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Reason, "宝贝已下架或不存在");
  ASSERT_TRUE(history.HistoryOf("9101", rows));
  EXPECT_EQ(rows[0].NewValue, renamed->title);
  EXPECT_TRUE(rows[0].Reason.empty());
}

TEST_F(ItemHistoryTest, AStoreOfThePreviousVersionGetsTheTablesAndKeepsItsItems) {
  ASSERT_GT(store.SaveItem(*MakeItem("9501"), Add(false)), 0);
  // As the previous version left a store.
  Db().exec(
      "DROP TRIGGER trItemHistoryDelete; DROP TABLE tItemChange; DROP TABLE tItemGone;"
      "PRAGMA user_version=3");
  // EnsureSchema must raise user_version to kSchemaVersion and recreate the dropped tables and
  // trigger without touching tItem. The save and the mark afterwards prove that the recreated
  // tables work.
  EnsureSchema(data.Data->conData);
  EXPECT_EQ(Db().execAndGet("PRAGMA user_version").getInt(), kSchemaVersion);
  EXPECT_EQ(Count("SELECT count(*) FROM tItem WHERE num_iid='9501'"), 1);
  auto changed = MakeItem("9501");
  changed->title = "改过的";
  ASSERT_GT(store.SaveItem(*changed, Add(false)), 0) << store.LastError();
  EXPECT_EQ(History("9501"), std::vector<std::string>{"9501 宝贝名称: 连衣裙 -> 改过的"});
  EXPECT_EQ(history.MarkGone("9501", "宝贝已下架或不存在"), TGoneMark::Marked);
}

}  // namespace
