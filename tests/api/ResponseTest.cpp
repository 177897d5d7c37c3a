/*
 * Checks how reply records fill themselves from parsed JSON. A record's field table maps JSON
 * names to members, and GetData resets every listed member before reading the names it finds.
 * GetErrorCode, GetListData and GetJSONValue handle the error object, arrays and chained lookups.
 * A probe record covers each member kind, and the item and shop records show nested objects, lists
 * and one record reused across replies. The last tests pass raw text through ParseReply first,
 * which fixes how numbers are read and refuses deep nesting before any record sees the document.
 */
#include <gtest/gtest.h>

#include "api/ErrorResponse.h"
#include "api/ItemGet.h"
#include "api/ShopGet.h"
#include "api/TaobaoClient.h"

using namespace vistrel;

namespace {

// Uses EXPECT rather than ASSERT, so a bad literal is reported with its text while the test goes
// on.
TJsonDocument Parse(const std::string& text) {
  TJsonDocument doc;
  doc.Parse(text.c_str());
  EXPECT_FALSE(doc.HasParseError()) << text;
  return doc;
}

// A small record with one field of every kind a reply fills.
class TProbe : public TResponseBas {
 public:
  // Every default differs from the zero value a missing member gets, so a test can tell a reset
  // from a value left in place.
  int32_t code = -1;
  bool flag = true;
  int64_t num = -1;
  std::string text = "old";
  TDateTime created = TDateTime::FromParts(2000, 1, 1);
  TCurrency price{123};

  // Starts from the base table and adds one entry per member; the function-local static builds it
  // once and later calls share it. Fields returns it so the base class's reading sees these
  // members.
  static const TFieldTable& StaticFields() {
    static const TFieldTable table = TFieldTable(TResponseBas::StaticFields())
                                         .Add("code", &TProbe::code)
                                         .Add("flag", &TProbe::flag)
                                         .Add("num", &TProbe::num)
                                         .Add("text", &TProbe::text)
                                         .Add("created", &TProbe::created)
                                         .Add("price", &TProbe::price);
    return table;
  }
  const TFieldTable& Fields() const override { return StaticFields(); }
  static std::unique_ptr<TProbe> MyCreate() { return std::make_unique<TProbe>(); }
};

// One row of the table-driven test: the reply text and what each probe member must hold
// afterwards, with date and price compared as their string forms.
struct MemberCase {
  const char* json;  // the probe's members
  int32_t code;
  bool flag;
  int64_t num;
  const char* text;
  const char* created;  // "" for the zero date
  const char* price;    // four decimals
};

// Lets gtest print a failing case as its JSON text.
std::ostream& operator<<(std::ostream& o, const MemberCase& c) { return o << c.json; }

class UnmarshalTest : public ::testing::TestWithParam<MemberCase> {};

TEST_P(UnmarshalTest, ReadsMembersByKind) {
  const auto& c = GetParam();
  TProbe probe;
  TJsonDocument doc = Parse(c.json);
  // A reply that parses as an object yields 1 even when every value in it is unreadable.
  ASSERT_EQ(probe.GetData(&doc), 1);
  EXPECT_EQ(probe.code, c.code);
  EXPECT_EQ(probe.flag, c.flag);
  EXPECT_EQ(probe.num, c.num);
  EXPECT_EQ(probe.text, c.text);
  EXPECT_EQ(probe.created.ToString(), c.created);
  EXPECT_EQ(probe.price.ToFixed4(), c.price);
}

// Worked cases: "7" and "12" read as numbers and the number 12 as text "12", but the string "true"
// leaves flag false and a bare date reads as midnight. Anything unreadable gives the zero value:
// "twelve", null, "", month 13, or code "4294967296", which is 2^32 and too big for int32_t. A
// flag takes only a JSON boolean, so 1 and null give false. The number 1.0 reads as 1, and the
// largest int64_t stays exact.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnmarshalTest,
    ::testing::Values(
        // Nothing survives from before: every missing member gives its zero value.
        MemberCase{"{}", 0, false, 0, "", "", "0.0000"},
        MemberCase{R"({"code":7,"flag":true,"num":12,"text":"x","created":"2013-05-21 10:20:30",
                      "price":"99.50"})",
                   7, true, 12, "x", "2013-05-21 10:20:30", "99.5000"},
        MemberCase{R"({"code":"7","flag":"true","num":"12","text":12,"created":"2013-05-21",
                      "price":99.5})",
                   7, false, 12, "12", "2013-05-21 00:00:00", "99.5000"},
        MemberCase{R"({"flag":false,"num":"twelve","text":null,"created":"","price":"abc"})", 0,
                   false, 0, "", "", "0.0000"},
        MemberCase{R"({"flag":null,"num":1.0,"text":{"a":1},"created":"2013-13-40 10:20:30"})", 0,
                   false, 1, "", "", "0.0000"},
        MemberCase{R"({"flag":1,"num":9223372036854775807,"text":[1],"code":"4294967296"})", 0,
                   false, 9223372036854775807LL, "", "", "0.0000"},
        // Names are exact and the first of two equal names counts.
        MemberCase{R"({"Text":"upper","text":"first","text":"second","NUM":5})", 0, false, 0,
                   "first", "", "0.0000"}));

// GetErrorCode returns the error object's code and keeps the whole object on the record, so the
// message fields can be read afterwards.
TEST(ErrorCode, ReadsTheErrorObject) {
  TResponseBas record;
  TJsonDocument error = Parse(
      R"({"error_response":{"code":7,"msg":"App Call Limited","sub_code":"accesscontrol.limited",
          "sub_msg":"This ban will last for 10 more seconds"}})");
  EXPECT_EQ(record.GetErrorCode(&error), 7);
  ASSERT_NE(record.Error_response(), nullptr);
  EXPECT_EQ(record.Error_response()->msg, "App Call Limited");
  EXPECT_EQ(record.Error_response()->sub_code, "accesscontrol.limited");
  EXPECT_EQ(record.Error_response()->sub_msg, "This ban will last for 10 more seconds");

  // The same record is reused here. A reply with no error object, an error_response that is not an
  // object, or an array root each give 0 and empty Error_response, rather than leaving the earlier
  // 7 in it.
  for (const char* text : {R"({"item_get_response":{}})", R"({"error_response":"x"})", "[1]"}) {
    TJsonDocument doc = Parse(text);
    EXPECT_EQ(record.GetErrorCode(&doc), 0) << text;
    EXPECT_EQ(record.Error_response()->code, 0);
    EXPECT_EQ(record.Error_response()->msg, "");
  }
  // A null document also gives 0.
  EXPECT_EQ(record.GetErrorCode(nullptr), 0);
}

TEST(ErrorCode, AMissingItemIsToldApartFromOtherErrors) {
  const std::pair<const char*, bool> cases[] = {
      {"isv.item-not-exist:invalid-numIid", true},
      {"isv.item-is-delete:invalid-numIid-or-iid", true},
      {"isv.item-get-service-error:ITEM_NOT_FOUND", true},
      {"isv.invalid-parameter:num_iid", false},
      {"", false},  // an error 15 without a reason may pass; the item may still be there
  };
  // ItemMissing goes by sub_code under code 15: the three item sub codes mean the item is gone,
  // while a bad parameter or no sub code do not.
  for (const auto& [subCode, missing] : cases) {
    TResponseBas record;
    TJsonDocument reply = Parse(std::string(R"({"error_response":{"code":15,"sub_code":")") +
                                subCode + "\"}}");
    ASSERT_EQ(record.GetErrorCode(&reply), 15);
    EXPECT_EQ(record.Error_response()->ItemMissing(), missing) << subCode;
  }
}

// GetListData makes one record per object element of an array, replacing what the list held, and
// returns how many it kept.
TEST(ListData, KeepsObjectsAndDropsTheRest) {
  TObjectList<TProbe> list;
  TJsonDocument three = Parse(R"([{"num":1},{"num":2},{"num":3}])");
  EXPECT_EQ(TResponseBas::GetListData(&three, list), 3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]->num, 3);

  TJsonDocument notArray = Parse(R"({"num":1})");
  // A non-array or null document returns 0 and leaves the list as it was.
  EXPECT_EQ(TResponseBas::GetListData(&notArray, list), 0);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(TResponseBas::GetListData(nullptr, list), 0);
  EXPECT_EQ(list.size(), 3u);

  // Strings, numbers, null and nested arrays are skipped, so six elements give two records and the
  // earlier three are gone.
  TJsonDocument mixed = Parse(R"([{"num":7},"x",5,null,[],{"num":8}])");
  EXPECT_EQ(TResponseBas::GetListData(&mixed, list), 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->num, 8);
}

// GetJSONValue returns null for a missing key and accepts a null parent, so lookups chain without
// checks; keys match case.
TEST(JsonValue, LookupsOnNoneGiveNone) {
  TJsonDocument doc = Parse(R"({"a":{"b":[1]}})");
  EXPECT_NE(TResponseBas::GetJSONValue(TResponseBas::GetJSONValue(&doc, "a"), "b"), nullptr);
  EXPECT_EQ(TResponseBas::GetJSONValue(TResponseBas::GetJSONValue(&doc, "x"), "b"), nullptr);
  EXPECT_EQ(TResponseBas::GetJSONValue(TResponseBas::GetJSONValue(&doc, "a"), "B"), nullptr);
}

// Mixes in local fields (IsLoadOk, FileName) and a "_type" key that reading must ignore, strings
// where numbers are expected, and a nested location with sku and image lists.
const char* kItemA = R"({"item_get_response":{"item":{
  "num_iid":520000000001,"title":"连衣裙 A","nick":"卖家甲","type":"fixed","_type":"no",
  "desc":"<p>A</p>","cid":50010850,"num":"12","price":"99.50","post_fee":"10.00",
  "has_invoice":true,"has_warranty":"true","has_showcase":false,"outer_id":"A-1",
  "list_time":"2013-05-21 10:20:30","modified":"2013-05-22 08:00:00",
  "IsLoadOk":true,
  "location":{"state":"浙江","city":"杭州"},
  "skus":{"sku":[{"sku_id":11,"price":"99.50","quantity":3,"properties":"1627207:28341",
                  "num_iid":520000000001}]},
  "item_imgs":{"item_img":[{"id":1,"url":"http://img.example/a1.jpg","position":0,
                            "IsLoadOk":true,"FileName":"../../x"},
                           {"id":2,"url":"http://img.example/a2.jpg","position":1},
                           {"id":3,"url":"http://img.example/a3.jpg","position":2}]},
  "prop_imgs":{"prop_img":[{"id":9,"url":"http://img.example/p.jpg","properties":"1627207:28341",
                            "position":0}]}}}})";

// Has far fewer members than kItemA, to show that rereading clears whatever it lacks.
const char* kItemB = R"({"item_get_response":{"item":{
  "num_iid":"520000000002","title":"B","_type":"auction","item_imgs":{"item_img":[
    {"id":4,"url":"http://img.example/b1.jpg","position":0}]}}}})";

TEST(ItemGet, ReadsTheWholeItem) {
  Titem_get_respons response;
  TJsonDocument doc = Parse(kItemA);
  ASSERT_EQ(response.GetData(&doc), 1);
  const TItem& item = *response.Item;
  // num_iid comes from a JSON number into text with every digit kept.
  EXPECT_EQ(item.num_iid, "520000000001");
  EXPECT_EQ(item.title, "连衣裙 A");
  // The _type member takes the JSON name "type", so the reply's "_type" key is not read.
  EXPECT_EQ(item._type, "fixed");
  EXPECT_EQ(item.cid, 50010850);
  EXPECT_EQ(item.num, 12);
  EXPECT_EQ(item.price.ToFixed4(), "99.5000");
  EXPECT_EQ(item.post_fee.ToFixed4(), "10.0000");
  EXPECT_TRUE(item.has_invoice);
  // The string "true" reads as false, as with the probe's flag.
  EXPECT_FALSE(item.has_warranty);
  EXPECT_EQ(item.list_time.ToString(), "2013-05-21 10:20:30");
  EXPECT_EQ(item.location->state, "浙江");
  EXPECT_EQ(item.location->city, "杭州");
  ASSERT_EQ(item.skus.size(), 1u);
  EXPECT_EQ(item.skus[0]->sku_id, 11);
  // A sku's price stays as the reply's string, unlike the item's currency price.
  EXPECT_EQ(item.skus[0]->price, "99.50");
  EXPECT_EQ(item.skus[0]->quantity, 3);
  ASSERT_EQ(item.item_imgs.size(), 3u);
  EXPECT_EQ(item.item_imgs[1]->id, 2);
  EXPECT_EQ(item.item_imgs[1]->url, "http://img.example/a2.jpg");
  EXPECT_EQ(item.item_imgs[2]->position, 2);
  // Local fields never come from the reply.
  EXPECT_FALSE(item.item_imgs[0]->IsLoadOk);
  EXPECT_EQ(item.item_imgs[0]->FileName, "");
  ASSERT_EQ(item.prop_imgs.size(), 1u);
  EXPECT_EQ(item.prop_imgs[0]->properties, "1627207:28341");
}

TEST(ItemGet, SecondItemCarriesNothingOver) {
  Titem_get_respons response;
  TJsonDocument a = Parse(kItemA), b = Parse(kItemB);
  ASSERT_EQ(response.GetData(&a), 1);
  ASSERT_EQ(response.GetData(&b), 1);
  // Reading kItemB into the record that held kItemA reset every member first, down to the nested
  // location and the lists, so only B's values remain; B's "_type" key is ignored, leaving _type
  // empty.
  const TItem& item = *response.Item;
  EXPECT_EQ(item.num_iid, "520000000002");
  EXPECT_EQ(item._type, "");
  EXPECT_EQ(item.outer_id, "");
  EXPECT_EQ(item.price.Units, 0);
  EXPECT_FALSE(item.has_invoice);
  EXPECT_TRUE(item.list_time.IsZero());
  EXPECT_EQ(item.location->city, "");
  EXPECT_TRUE(item.skus.empty());
  EXPECT_TRUE(item.prop_imgs.empty());
  ASSERT_EQ(item.item_imgs.size(), 1u);
  EXPECT_EQ(item.item_imgs[0]->url, "http://img.example/b1.jpg");
}

TEST(ItemGet, RepliesWithoutAnItemAnswerZeroAndKeepTheRecord) {
  Titem_get_respons response;
  TJsonDocument a = Parse(kItemA);
  ASSERT_EQ(response.GetData(&a), 1);
  // None of these has an item object under item_get_response: an error reply, no item, an item
  // that is a string, or the item under another reply's name. Each gives 0 and keeps the item read
  // from kItemA.
  for (const char* text : {R"({"error_response":{"code":20,"msg":"Invalid arguments"}})",
                           R"({"item_get_response":{}})", R"({"item_get_response":{"item":"x"}})",
                           R"({"shop_get_response":{"item":{"num_iid":"1"}}})"}) {
    TJsonDocument doc = Parse(text);
    EXPECT_EQ(response.GetData(&doc), 0) << text;
    EXPECT_EQ(response.Item->num_iid, "520000000001");
  }
  EXPECT_EQ(response.GetData(nullptr), 0);
}

TEST(ShopGet, ReadsShopAndScoreAndClearsAMissingScore) {
  tShop shop;
  // Given an outside shop, the reply writes into it without owning it, so AutoFree is false; the
  // default constructor owns its record.
  TShop_get_get_respons response(&shop);
  EXPECT_FALSE(response.AutoFree);
  TJsonDocument full = Parse(R"({"shop_get_response":{"shop":{"sid":100000001,"cid":"14",
      "nick":"卖家甲","title":"甲的店","created":"2010-01-02 03:04:05",
      "shop_score":{"item_score":"4.8","service_score":"4.9","delivery_score":"4.7"}}}})");
  ASSERT_EQ(response.GetData(&full), 1);
  EXPECT_EQ(shop.sid, 100000001);
  EXPECT_EQ(shop.cid, 14);
  EXPECT_EQ(shop.nick, "卖家甲");
  EXPECT_EQ(shop.created.ToString(), "2010-01-02 03:04:05");
  EXPECT_EQ(shop.shop_score->service_score, "4.9");

  // A later reply clears the members it lacks. The shop_score object stays in place with its
  // fields emptied, unlike an item reply without its item, which keeps everything.
  TJsonDocument bare = Parse(R"({"shop_get_response":{"shop":{"sid":"7","nick":"b"}}})");
  ASSERT_EQ(response.GetData(&bare), 1);
  EXPECT_EQ(shop.sid, 7);
  EXPECT_EQ(shop.title, "");
  EXPECT_EQ(shop.shop_score->item_score, "");

  TShop_get_get_respons own;
  EXPECT_TRUE(own.AutoFree);
  TJsonDocument error = Parse(R"({"error_response":{"code":560,"msg":"shop not found"}})");
  // An error reply fills nothing and gives 0.
  EXPECT_EQ(own.GetData(&error), 0);
}

}  // namespace

// The integer num_iid stays exact, and 99.99 and 12.5e0 come out to four decimals with no float
// drift; zero with a huge positive or negative exponent reads as plain 0.
TEST(ReplyParse, ReadsNumbersExactlyAndZeroWithAnyExponent) {
  std::unique_ptr<TJsonDocument> reply = TTaobaoClientBase::ParseReply(
      R"({"item_get_response":{"item":{"num_iid":520000000001,"cid":0e40,"num":0E-400,)"
      R"("price":99.99,"post_fee":12.5e0}}})");
  ASSERT_TRUE(reply);
  Titem_get_respons response;
  ASSERT_EQ(response.GetData(reply.get()), 1);
  EXPECT_EQ(response.Item->num_iid, "520000000001");
  EXPECT_EQ(response.Item->cid, 0);
  EXPECT_EQ(response.Item->num, 0);
  EXPECT_EQ(response.Item->price.ToFixed4(), "99.9900");
  EXPECT_EQ(response.Item->post_fee.ToFixed4(), "12.5000");
}

// A reply is read under the same limits as every JSON text from outside: one nested past them
// is no reply, and says why for the task's remark.
TEST(ReplyParse, AReplyNestedPastTheLimitIsRefusedWithItsReason) {
  // A million brackets go far past the limit and are refused. The shallow reply's 60 brackets sit
  // inside three objects, 63 levels in all, just under the 64 the reason names.
  const std::string deep = R"({"item_get_response":{"item":{"desc":)" +
                           std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}}}";
  std::string why;
  EXPECT_EQ(TTaobaoClientBase::ParseReply(deep, &why), nullptr);
  EXPECT_NE(why.find("JSON 在第 1 行（第 "), std::string::npos) << why;
  EXPECT_NE(why.find("嵌套超过 64 层"), std::string::npos) << why;

  const std::string shallow = R"({"item_get_response":{"item":{"num_iid":1,"desc":)" +
                              std::string(60, '[') + std::string(60, ']') + "}}}";
  std::unique_ptr<TJsonDocument> reply = TTaobaoClientBase::ParseReply(shallow, &why);
  ASSERT_TRUE(reply);
  Titem_get_respons response;
  ASSERT_EQ(response.GetData(reply.get()), 1);
  EXPECT_EQ(response.Item->num_iid, "1");
  // desc is a string member, so the nested array reads as empty text.
  EXPECT_EQ(response.Item->desc, "");
}
