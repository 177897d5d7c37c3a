/*
 * Tests TMyJsonTools, which copies values between a TRecord and the current row of a TQuery
 * through the record's TFieldTable. It picks the columns it may touch from an include list and an
 * exclude list. The fixture opens a temporary store and points q at its scratch query. Writes go
 * Append or Edit, then MyObjectToDataSetOfField, then Post, and reads reopen the query and call
 * DataSetToMyObject on its current row.
 */
#include <gtest/gtest.h>

#include "core/MyJsonTools.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

struct TPictureRow : TRecord {
  int64_t id = 0;
  int64_t position = 0;
  std::string url;
  std::string num_iid;
  TDateTime created;
  bool IsLoadOk = false;
  int32_t ImgType = 0;
  double unused = 0;

  // Built once, on the first call; each Add ties a column name to a member, and only listed
  // members take part in mapping.
  static const TFieldTable& StaticFields() {
    static const TFieldTable table = TFieldTable()
                                         .Add("id", &TPictureRow::id)
                                         .Add("position", &TPictureRow::position)
                                         .Add("url", &TPictureRow::url)
                                         .Add("num_iid", &TPictureRow::num_iid)
                                         .Add("created", &TPictureRow::created)
                                         .Add("IsLoadOk", &TPictureRow::IsLoadOk)
                                         .Add("ImgType", &TPictureRow::ImgType);
    return table;
  }
  // The mapper reaches the table through this virtual, so a derived record must override it to
  // expose its own table.
  const TFieldTable& Fields() const override { return StaticFields(); }
};

// A derived record sees its base's fields too.
struct TItemRow : TPictureRow {
  std::string title;
  TCurrency price;
  static const TFieldTable& StaticFields() {
    // Starts from the base table, so the base's seven columns come along before title and price.
    static const TFieldTable table = TFieldTable(TPictureRow::StaticFields())
                                         .Add("title", &TItemRow::title)
                                         .Add("price", &TItemRow::price);
    return table;
  }
  const TFieldTable& Fields() const override { return StaticFields(); }
};

class MapperTest : public ::testing::Test {
 protected:
  test::TTestDataModule store;
  TQuery& q = store.Data->qryTempA;

  void OpenImg() {
    q.SetSql("select * from tImgInfo");
    q.Open();
  }
};

}  // namespace

TEST_F(MapperTest, NameListRules) {
  OpenImg();
  using V = std::vector<std::string>;
  // Names split on commas and spaces, lose their quotes, and are kept only if the query has them;
  // both url and URL survive.
  EXPECT_EQ(TMyJsonTools::GetFieldList(q, "url,URL, nosuch \"id\"", ""), (V{"url", "URL", "id"}));
  V all = TMyJsonTools::GetFieldList(q, "", "");
  EXPECT_EQ(all, q.FieldNames());
  V some = TMyJsonTools::GetFieldList(q, "", "ImgInfoID, properties,url");
  EXPECT_EQ(some.size(), all.size() - 3);
  // An include list whose names all miss gives nothing, not every field.
  EXPECT_EQ(TMyJsonTools::GetFieldList(q, "nosuch", "url"), V{});
}

TEST_F(MapperTest, RoundTripKeepsSixtyFourBitIdsBooleansDatesAndCase) {
  TPictureRow in;
  in.id = 5'000'000'123LL;  // above 2^32
  in.position = 3;
  in.url = "http://127.0.0.1/p.jpg";
  in.num_iid = "17";
  in.created = StrToDateTimeYmd("2013-05-21 10:20:30");
  in.IsLoadOk = true;
  in.ImgType = 1;
  OpenImg();
  q.Append();
  // Fields named twice in other letter case are written once; missing names are dropped.
  ASSERT_TRUE(TMyJsonTools::MyObjectToDataSetOfField(
      &in, q, "id,ID,position,url,NUM_IID,created,IsLoadOk,ImgType,nosuch", ""));
  q.Post();

  OpenImg();
  ASSERT_EQ(q.RecordCount(), 1);
  TPictureRow out;
  ASSERT_TRUE(TMyJsonTools::DataSetToMyObject(q, out));
  EXPECT_EQ(out.id, 5'000'000'123LL);
  EXPECT_EQ(out.position, 3);
  EXPECT_EQ(out.url, in.url);
  EXPECT_EQ(out.num_iid, "17");
  EXPECT_EQ(out.created.ToString(), "2013-05-21 10:20:30");
  EXPECT_TRUE(out.IsLoadOk);
  EXPECT_EQ(out.ImgType, 1);

  // Without a list, every field in the table is written, and false is stored as 0.
  in.IsLoadOk = false;
  q.Edit();
  ASSERT_TRUE(TMyJsonTools::MyObjectToDataSetOfField(&in, q));
  q.Post();
  OpenImg();
  ASSERT_TRUE(TMyJsonTools::DataSetToMyObject(q, out));
  EXPECT_FALSE(out.IsLoadOk);
  EXPECT_EQ(q.FieldByName("IsLoadOk").AsInt64(), 0);
}

TEST_F(MapperTest, DerivedRecordAndMoneyExactToFourDecimals) {
  TItemRow in;
  in.num_iid = "9";
  in.title = "连衣裙";
  ASSERT_TRUE(TCurrency::TryParse("1234567.8901", in.price));
  q.SetSql("select * from tItem");
  q.Open();
  q.Append();
  ASSERT_TRUE(TMyJsonTools::MyObjectToDataSetOfField(&in, q));
  q.Post();
  q.Open();
  TItemRow out;
  ASSERT_TRUE(TMyJsonTools::DataSetToMyObject(q, out));
  EXPECT_EQ(out.title, "连衣裙");
  EXPECT_EQ(out.price.ToFixed4(), "1234567.8901");
  EXPECT_EQ(out.num_iid, "9");
}

TEST_F(MapperTest, NullColumnsReadAsZeroValues) {
  store.Data->conData.Db().exec("insert into tImgInfo(url) values(null)");
  OpenImg();
  TPictureRow out;
  // Non-zero starting values show that null columns overwrite the record rather than leaving it as
  // it was.
  out.id = 7;
  out.url = "old";
  out.IsLoadOk = true;
  ASSERT_TRUE(TMyJsonTools::DataSetToMyObject(q, out));
  EXPECT_EQ(out.id, 0);
  EXPECT_EQ(out.url, "");
  EXPECT_FALSE(out.IsLoadOk);
  EXPECT_TRUE(out.created.IsZero());
}

TEST_F(MapperTest, EmptyOrClosedDatasetLeavesRecordUntouched) {
  TPictureRow out;
  out.url = "keep";
  // A closed query and an empty one both answer false and leave the record as it was.
  EXPECT_FALSE(TMyJsonTools::DataSetToMyObject(q, out));  // closed
  OpenImg();
  EXPECT_FALSE(TMyJsonTools::DataSetToMyObject(q, out));  // no rows
  EXPECT_EQ(out.url, "keep");
  // A null record gives false.
  EXPECT_FALSE(TMyJsonTools::MyObjectToDataSetOfField(nullptr, q));
}
