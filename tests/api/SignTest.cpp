/*
 * Checks how a request becomes its signed parameter list. GetParams fills a TParamList with the
 * fixed lines, the request's non-empty fields and the holder's app key and session. It then puts a
 * sign last, which GetSign computes from the secret and every other line. Lines set through
 * SetValue come out ordered by name, and setting a name to empty drops it. GetUTF8MD5, FormEncode
 * and FormBody are checked against fixed digests and encodings.
 */
#include <gtest/gtest.h>

#include "api/AppKeyInfo.h"
#include "api/HttpBas.h"
#include "api/ItemGet.h"
#include "api/ShopGet.h"
#include "core/DateTime.h"

using namespace vistrel;

namespace {

// Builds a key holder from plain strings; the session defaults to empty, so most tests send none.
tAppKeyInfo Holder(const std::string& appkey, const std::string& secret,
                   const std::string& session = {}) {
  tAppKeyInfo holder(nullptr);
  holder.set_appkey(appkey);
  holder.set_appsecret(secret);
  holder.set_sessionkey(session);
  return holder;
}

// Keeps list order, so comparisons check order as well as content.
std::vector<std::string> Names(const TParamList& list) {
  std::vector<std::string> names;
  for (const auto& line : list.Lines()) names.push_back(line.first);
  return names;
}

}  // namespace

TEST(Signing, ListIsSortedWithSignLastAndEmptyFieldsLeftOut) {
  Titem_get_Send request;
  request.num_iid = "520001";
  TParamList params;
  ASSERT_TRUE(request.GetParams(params, Holder("12345678", "secret")));

  EXPECT_EQ(Names(params),
            (std::vector<std::string>{"app_key", "fields", "format", "method", "num_iid",
                                      "sign_method", "timestamp", "v", "sign"}));
  EXPECT_FALSE(params.Has("track_iid"));
  EXPECT_FALSE(params.Has("session"));
  EXPECT_EQ(params.Value("method"), "taobao.item.get");
  EXPECT_EQ(params.Value("fields"), Titem_get_Send::kFields);
  EXPECT_EQ(params.Value("format"), "json");
  EXPECT_EQ(params.Value("v"), "2.0");
  EXPECT_EQ(params.Value("sign_method"), "md5");

  // The signature covers every line but itself.
  TParamList unsigned_ = params;
  unsigned_.SetValue("sign", "");
  EXPECT_EQ(params.Value("sign"), TSendBas::GetSign(unsigned_, "secret"));
  EXPECT_EQ(params.Value("sign").size(), 32u);
}

TEST(Signing, SessionIsSentAndSignedOnlyWhenSet) {
  TShop_get_Send request;
  request.nick = "abc";
  TParamList params;
  request.GetParams(params, Holder("k", "s", "sess-1"));
  EXPECT_EQ(params.Value("session"), "sess-1");
  EXPECT_EQ(Names(params).back(), "sign");
  TParamList unsigned_ = params;
  unsigned_.SetValue("sign", "");
  EXPECT_EQ(params.Value("sign"), TSendBas::GetSign(unsigned_, "s"));
  // Removing session changes the digest, so the session is part of the signed text.
  unsigned_.SetValue("session", "");
  EXPECT_NE(params.Value("sign"), TSendBas::GetSign(unsigned_, "s"));
}

TEST(Signing, TimestampIsBeijingTimeNow) {
  TShop_get_Send request;
  TParamList params;
  request.GetParams(params, Holder("k", "s"));
  TDateTime sent = StrToDateTimeYmd(params.Value("timestamp"));
  ASSERT_FALSE(sent.IsZero()) << params.Value("timestamp");
  EXPECT_EQ(params.Value("timestamp"), sent.ToString());
  // Value counts days, so 60.0 / 86400 allows one minute between the stamp and now. The round trip
  // through ToString shows the stamp has the yyyy-MM-dd HH:mm:ss form.
  EXPECT_NEAR(sent.Value, TDateTime::NowBeijing().Value, 60.0 / 86400);
}

// The expected value was computed outside this code (Python hashlib over the same text).
TEST(Signing, FixedRequestMatchesAnOutsideDigest) {
  // The lines are set in no particular order; front and back show that the list keeps them sorted
  // by name. The nick's non-ASCII text and space pin down which bytes are hashed.
  TParamList params;
  params.SetValue("timestamp", "2013-05-21 10:20:30");
  params.SetValue("v", "2.0");
  params.SetValue("nick", "张三 李");
  params.SetValue("method", "taobao.item.get");
  params.SetValue("app_key", "12345678");
  params.SetValue("format", "json");
  params.SetValue("sign_method", "md5");
  params.SetValue("fields", "num_iid,title");
  EXPECT_EQ(TSendBas::GetSign(params, "secretabc"), "9FA293E420C7B94440AF53EC98567E52");
  EXPECT_EQ(params.Lines().front().first, "app_key");
  EXPECT_EQ(params.Lines().back().first, "v");
}

TEST(Signing, Utf8Md5IsUpperCaseHex) {
  // The empty string gives the standard MD5 of no input, in upper case.
  EXPECT_EQ(TSendBas::GetUTF8MD5(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(TSendBas::GetUTF8MD5("张三"), "615DB57AA314529AAA0FBE95B3E95BD3");
}

TEST(ParamList, SettingEmptyRemovesAndSettingAgainReplaces) {
  TParamList list;
  list.SetValue("a", "1");
  list.SetValue("b", "2");
  list.SetValue("a", "3");
  // Setting a name twice keeps one line with the later value; setting it to empty removes it, and
  // emptying an absent name adds nothing.
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Value("a"), "3");
  list.SetValue("a", "");
  list.SetValue("c", "");
  EXPECT_EQ(Names(list), std::vector<std::string>{"b"});
}

struct EncodeCase {
  const char* text;
  const char* wire;
};

class FormEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(FormEncodeTest, EncodesAsTheFormRulesSay) {
  EXPECT_EQ(THttpBas::FormEncode(GetParam().text), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormEncodeTest,
    ::testing::Values(EncodeCase{"AZaz09*-._", "AZaz09*-._"}, EncodeCase{"a b", "a+b"},
                      EncodeCase{"a=b&c", "a%3Db%26c"}, EncodeCase{"张三", "%E5%BC%A0%E4%B8%89"},
                      EncodeCase{"~/+%", "%7E%2F%2B%25"},
                      EncodeCase{"2013-05-21 10:20:30", "2013-05-21+10%3A20%3A30"}));

TEST(FormBody, JoinsLinesInListOrder) {
  TParamList list;
  list.SetValue("nick", "张 三");
  list.SetValue("q", "a=b&c");
  // Lines are joined with & in list order, with no & at either end, and values are form-encoded.
  EXPECT_EQ(THttpBas::FormBody(list), "nick=%E5%BC%A0+%E4%B8%89&q=a%3Db%26c");
}
