/*
 * Tests how the app key pool picks a key and counts its use in tAppKeyInfo, and the add, change,
 * find, list, reset and delete calls on that table. Each test starts from a TTestDataModule store
 * whose log collects the lines the code writes. AddKey and Row write and read rows directly
 * through TQuery, so the code under test sees exactly the state each test sets up. KeyChoiceTest
 * and KeyInputTest are parameterized over two-key choices and refused inputs.
 */
#include <gtest/gtest.h>

#include <thread>

#include "api/AppKeyInfo.h"
#include "api/AppKeyStore.h"
#include "api/AppKeyTable.h"
#include "api/GetAppKey.h"
#include "core/InstallConfig.h"
#include "core/QueueMainThread.h"
#include "core/SecretCipher.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

// The choice and counting calls take the day as an argument, so these tests do not depend on the
// clock.
constexpr const char* kToday = "2013-05-21";
constexpr const char* kYesterday = "2013-05-20";
constexpr const char* kNoKeyLog = "获取淘宝接口密钥失败，无可用淘宝接口密钥！";

// The counters of one key row as the tests set and read them; the defaults describe a usable key
// with no history.
struct TKeyState {
  std::string LastDate;
  bool IsOk = true;
  int UseCount = 0;
  int ErrCount = 0;
  int Priority = 0;
};

class AppKeyPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gives the installation configuration its DesKey entry before any secret is enciphered or
    // deciphered.
    InstallConfig().Set("DesKey", "0123456789ABCDEF");
    ASSERT_TRUE(store.Opened);
  }

  // Inserts a key whose secret is "secret-" + appkey; an empty LastDate is stored as NULL.
  int AddKey(const std::string& appkey, const TKeyState& s) {
    TQuery q(store.Data->conData);
    // Opens a result set filtered on apiId=0 so the query has the table's columns to append a row
    // into.
    q.SetSql("select * from tAppKeyInfo where apiId=0");
    q.Open();
    q.Append();
    q.SetField("appkey", appkey);
    q.SetField("nick", "nick-" + appkey);
    q.SetField("appsecret", EncryptStrHex("secret-" + appkey));
    if (!s.LastDate.empty()) q.SetField("LastDate", s.LastDate);
    q.SetField("IsOk", s.IsOk);
    q.SetField("UseCount", s.UseCount);
    q.SetField("ErrCount", s.ErrCount);
    q.SetField("Priority", s.Priority);
    q.Post();
    // apiId is read after Post, once the database has assigned it.
    return q.FieldByName("apiId").AsInt32();
  }

  TKeyState Row(int apiId) {
    TQuery q(store.Data->conData);
    q.SetSql("select * from tAppKeyInfo where apiId=:id");
    q.SetParam("id", apiId);
    q.Open();
    EXPECT_FALSE(q.IsEmpty());
    return {q.FieldByName("LastDate").AsString(), q.FieldByName("IsOk").AsBool(),
            q.FieldByName("UseCount").AsInt32(), q.FieldByName("ErrCount").AsInt32(),
            q.FieldByName("Priority").AsInt32()};
  }

  test::TTestDataModule store;
};

struct ChoiceCase {
  const char* name;
  TKeyState a, b;
  const char* chosen;  // "" when none is usable
};

std::ostream& operator<<(std::ostream& o, const ChoiceCase& c) { return o << c.name; }

// Each case stores keys A and B and names the one the choice must give.
class KeyChoiceTest : public AppKeyPoolTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(KeyChoiceTest, PicksTheBestUsableKey) {
  const auto& c = GetParam();
  AddKey("A", c.a);
  AddKey("B", c.b);
  // The check before a start agrees with the choice, and says nothing in the log.
  const std::string problem = UsableAppKeyProblem(*store.Data, kToday);
  EXPECT_FALSE(store.Log.Contains(kNoKeyLog));
  TAppKey key;
  bool found = GetAppKeyInfo(*store.Data, key, kToday);
  EXPECT_EQ(found, *c.chosen != '\0');
  EXPECT_EQ(problem.empty(), found) << problem;
  EXPECT_EQ(key.appkey, c.chosen);
  if (found) {
    EXPECT_EQ(key.appsecret, std::string("secret-") + c.chosen);
    EXPECT_EQ(key.nick, std::string("nick-") + c.chosen);
    EXPECT_TRUE(store.Log.Contains(std::string("获取淘宝接口密钥成功！[") + c.chosen + "]"));
  } else {
    EXPECT_TRUE(store.Log.Contains(kNoKeyLog));
  }
}

// The fields are LastDate, IsOk, UseCount, ErrCount and Priority. Keys marked not OK today drop
// out. Fewer errors come before higher priority: A with 0 errors beats B with 1 and priority 100.
// Higher priority comes before fewer uses: B with 99 uses and priority 5 beats A with 10 and 1,
// and fewer uses decide between equal priorities. A key not OK since yesterday is a candidate but
// ranks by its stored 6 errors, and a never-used key is a candidate.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyChoiceTest,
    ::testing::Values(
        ChoiceCase{"HigherPriority", {kToday, true, 10, 0, 1}, {kToday, true, 99, 0, 5}, "B"},
        ChoiceCase{
            "FewerErrorsBeatPriority", {kToday, true, 0, 0, 0}, {kToday, true, 0, 1, 100}, "A"},
        ChoiceCase{"FewerUses", {kToday, true, 10, 0, 5}, {kToday, true, 3, 0, 5}, "B"},
        ChoiceCase{
            "ExhaustedTodayNeverChosen", {kToday, false, 0, 0, 9}, {kToday, true, 50, 5, 0}, "B"},
        ChoiceCase{"StoredErrorsCountUntilReset",
                   {kYesterday, false, 0, 6, 9},
                   {kToday, true, 0, 2, 0},
                   "B"},
        ChoiceCase{"NeverUsedIsACandidate", {"", true, 0, 0, 0}, {kToday, false, 0, 0, 9}, "A"},
        ChoiceCase{"AllExhaustedToday", {kToday, false, 0, 6, 0}, {kToday, false, 0, 7, 0}, ""}));

// A key not OK since yesterday, once chosen today, gets today's date, IsOk and zeroed counters;
// only its priority is kept.
TEST_F(AppKeyPoolTest, YesterdaysExhaustedKeyIsResetWhenChosen) {
  int id = AddKey("A", {kYesterday, false, 9, 6, 3});
  TAppKey key;
  ASSERT_TRUE(GetAppKeyInfo(*store.Data, key, kToday));
  EXPECT_EQ(key.apiId, id);
  TKeyState row = Row(id);
  EXPECT_EQ(row.LastDate, kToday);
  EXPECT_TRUE(row.IsOk);
  EXPECT_EQ(row.UseCount, 0);
  EXPECT_EQ(row.ErrCount, 0);
  EXPECT_EQ(row.Priority, 3);
}

// Choosing a key already dated today changes none of its counters.
TEST_F(AppKeyPoolTest, ChosenTodayKeepsItsCounters) {
  int id = AddKey("A", {kToday, true, 9, 2, 0});
  TAppKey key;
  ASSERT_TRUE(GetAppKeyInfo(*store.Data, key, kToday));
  EXPECT_EQ(Row(id).UseCount, 9);
  EXPECT_EQ(Row(id).ErrCount, 2);
}

TEST_F(AppKeyPoolTest, NoKeyAtAllLogsTheFailure) {
  TAppKey key;
  EXPECT_FALSE(GetAppKeyInfo(*store.Data, key, kToday));
  EXPECT_TRUE(store.Log.Contains(kNoKeyLog));
  // A holder over a provider with no keys, and a holder with no provider at all, both answer
  // false.
  tAppKeyInfo holder(std::make_shared<TGetAppKey>());
  EXPECT_FALSE(holder.GetAppKeyInfo());
  tAppKeyInfo orphan(nullptr);
  EXPECT_FALSE(orphan.GetAppKeyInfo());
}

TEST_F(AppKeyPoolTest, TheCheckBeforeAStartSaysWhyNoKeyIsUsableAndChangesNothing) {
  // With an empty table, and with only a key marked not OK today, the check answers different
  // messages; none of these calls logs anything.
  EXPECT_EQ(UsableAppKeyProblem(*store.Data, kToday),
            "没有可用的淘宝接口密钥，请先在“淘宝接口设置”中添加密钥。");
  const int rested = AddKey("A", {kToday, false, 3, 6, 0});
  const std::string problem = UsableAppKeyProblem(*store.Data, kToday);
  EXPECT_NE(problem.find("所有密钥今天出错过多"), std::string::npos) << problem;
  EXPECT_NE(problem.find("“淘宝接口设置”"), std::string::npos) << problem;
  // Yesterday's rested key is usable today; the check leaves its day to the choice.
  const int old = AddKey("B", {kYesterday, false, 9, 6, 0});
  EXPECT_EQ(UsableAppKeyProblem(*store.Data, kToday), "");
  EXPECT_EQ(Row(old).LastDate, kYesterday);
  EXPECT_EQ(Row(old).ErrCount, 6);
  EXPECT_EQ(Row(rested).UseCount, 3);
  EXPECT_TRUE(store.Log.Lines.empty());
}

TEST_F(AppKeyPoolTest, SixthErrorOfTheDayExhaustsTheKey) {
  // AppKeyGetMaxErr is 5, the limit passed to SaveAppUseCount: five errors keep the key OK, and
  // the sixth marks it not OK without touching UseCount.
  ASSERT_EQ(MyComm->AppKeyGetMaxErr(), 5);
  int id = AddKey("A", {kToday, true, 4, 0, 0});
  // The arguments after the id are the uses and errors to add, then the error limit and the day.
  for (int i = 1; i <= 5; ++i) SaveAppUseCount(*store.Data, id, 0, 1, 5, kToday);
  EXPECT_TRUE(Row(id).IsOk);
  EXPECT_EQ(Row(id).ErrCount, 5);
  SaveAppUseCount(*store.Data, id, 0, 1, 5, kToday);
  EXPECT_FALSE(Row(id).IsOk);
  EXPECT_EQ(Row(id).ErrCount, 6);
  EXPECT_EQ(Row(id).UseCount, 4);
  TAppKey key;
  EXPECT_FALSE(GetAppKeyInfo(*store.Data, key, kToday));
  // The next day it is a candidate again, from 0 errors.
  EXPECT_TRUE(GetAppKeyInfo(*store.Data, key, "2013-05-22"));
  EXPECT_EQ(Row(id).ErrCount, 0);
}

TEST_F(AppKeyPoolTest, UsesStartAfreshOnANewDay) {
  // Counting on a new day restarts UseCount at the added 1 and sets IsOk again, but the stored
  // ErrCount of 3 carries over.
  int id = AddKey("A", {kYesterday, false, 50, 3, 0});
  SaveAppUseCount(*store.Data, id, 1, 0, 5, kToday);
  TKeyState row = Row(id);
  EXPECT_EQ(row.LastDate, kToday);
  EXPECT_TRUE(row.IsOk);
  EXPECT_EQ(row.UseCount, 1);
  EXPECT_EQ(row.ErrCount, 3);
  SaveAppUseCount(*store.Data, id, 2, 0, 5, kToday);
  EXPECT_EQ(Row(id).UseCount, 3);
  SaveAppUseCount(*store.Data, id + 100, 1, 0, 5, kToday);  // no such key: nothing happens
  EXPECT_EQ(Row(id).UseCount, 3);
}

// A secret that is not hex deciphers to an empty string while the key is still chosen.
TEST_F(AppKeyPoolTest, UndecipherableSecretGivesAnEmptySecret) {
  int id = AddKey("A", {});
  TQuery q(store.Data->conData);
  q.SetSql("update tAppKeyInfo set appsecret='not hex' where apiId=:id");
  q.SetParam("id", id);
  q.ExecSql();
  TAppKey key;
  ASSERT_TRUE(GetAppKeyInfo(*store.Data, key, kToday));
  EXPECT_EQ(key.appkey, "A");
  EXPECT_EQ(key.appsecret, "");
}

TEST_F(AppKeyPoolTest, DatabaseErrorsAnswerFalseQuietly) {
  TQuery q(store.Data->conData);
  // Dropping the table makes every query fail: the choice answers false without logging the no-key
  // line, and counting leaves qryAppKey closed.
  q.SetSql("drop table tAppKeyInfo");
  q.ExecSql();
  TAppKey key;
  EXPECT_FALSE(GetAppKeyInfo(*store.Data, key, kToday));
  EXPECT_FALSE(store.Log.Contains(kNoKeyLog));
  SaveAppUseCount(*store.Data, 1, 0, 1, 5, kToday);
  EXPECT_FALSE(store.Data->qryAppKey.Active());
}

// Workers count through the main thread; no count is lost and the queries are never shared.
TEST_F(AppKeyPoolTest, HoldersOnWorkerThreadsCountThroughTheMainThread) {
  // The test thread serves mainThread until every worker is done; Wake after each increment lets
  // ServeUntil check the condition again. Four workers of 25 calls each must add up to a UseCount
  // of 100.
  TQueueMainThread mainThread;
  SetMainThread(&mainThread);
  int id = AddKey("A", {kToday, true, 0, 0, 0});
  auto provider = std::make_shared<TGetAppKey>([] { return std::string(kToday); });
  constexpr int kWorkers = 4, kCalls = 25;
  std::atomic<int> done{0}, found{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      tAppKeyInfo holder(provider);
      if (holder.GetAppKeyInfo()) ++found;
      for (int i = 0; i < kCalls; ++i) holder.SaveAppUseCount(1, 0);
      ++done;
      mainThread.Wake();
    });
  mainThread.ServeUntil([&] { return done == kWorkers; });
  for (auto& t : workers) t.join();
  SetMainThread(nullptr);
  EXPECT_EQ(found, kWorkers);
  EXPECT_EQ(Row(id).UseCount, kWorkers * kCalls);
}

TEST_F(AppKeyPoolTest, NewKeyGetsDefaultsAndOnlyAnEncipheredSecret) {
  std::string error;
  // The key is trimmed, the row gets IsOk, zero counters and today's date, and the stored secret
  // is 16 hex digits, eight enciphered bytes, that decipher back to the plain secret.
  ASSERT_TRUE(AddAppKey(*store.Data, " 21000001 ", "甲", "abc", 7, &error)) << error;
  std::vector<TAppKeyRow> rows;
  ASSERT_TRUE(ListAppKeys(*store.Data, rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].appkey, "21000001");
  EXPECT_EQ(rows[0].nick, "甲");
  EXPECT_EQ(rows[0].Priority, 7);
  EXPECT_TRUE(rows[0].IsOk);
  EXPECT_EQ(rows[0].UseCount, 0);
  EXPECT_EQ(rows[0].ErrCount, 0);
  EXPECT_EQ(rows[0].LastDate, AppKeyToday());

  TQuery q(store.Data->conData);
  q.SetSql("select appsecret from tAppKeyInfo");
  q.Open();
  std::string stored = q.Value(0).AsString();
  EXPECT_EQ(stored.size(), 16u);
  EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  TAppKey key;
  ASSERT_TRUE(GetAppKeyInfo(*store.Data, key, AppKeyToday()));
  EXPECT_EQ(key.appsecret, "abc");
}

TEST_F(AppKeyPoolTest, ChangingAKeyKeepsItsIdentifierSecretDateAndCounters) {
  TAppKeyRow added = NewAppKeyRow();
  added.appkey = "21000001";
  added.nick = "甲";
  added.IsOk = false;
  std::string error;
  ASSERT_TRUE(AddAppKey(*store.Data, added, "abc", &error)) << error;
  ASSERT_GT(added.apiId, 0);
  EXPECT_FALSE(added.IsOk);
  SaveAppUseCount(*store.Data, added.apiId, 3, 0, 5, AppKeyToday());

  TAppKeyRow row;
  std::string stored;
  ASSERT_TRUE(FindAppKey(*store.Data, added.apiId, row, &stored, &error)) << error;
  // The stored secret deciphers to "abc" padded with zero bytes to eight bytes.
  EXPECT_EQ(DecryptHexStr(stored), std::string("abc\0\0\0\0\0", 8));
  // ChangeAppKey takes the trimmed nick, priority and IsOk from row but keeps the stored appkey,
  // secret, date and UseCount.
  row.appkey = "ignored";
  row.nick = " 乙 ";
  row.Priority = 9;
  row.IsOk = true;
  row.UseCount = 0;
  ASSERT_TRUE(ChangeAppKey(*store.Data, row, &error)) << error;

  TAppKeyRow now;
  std::string storedNow;
  ASSERT_TRUE(FindAppKey(*store.Data, added.apiId, now, &storedNow));
  EXPECT_EQ(now.appkey, "21000001");
  EXPECT_EQ(now.nick, "乙");
  EXPECT_EQ(now.Priority, 9);
  EXPECT_TRUE(now.IsOk);
  EXPECT_EQ(now.UseCount, 3);
  EXPECT_EQ(now.LastDate, AppKeyToday());
  EXPECT_EQ(storedNow, stored);

  ASSERT_TRUE(DeleteAppKey(*store.Data, added.apiId));
  error.clear();
  // After deletion, both lookup and change of the id fail with an error text.
  EXPECT_FALSE(FindAppKey(*store.Data, added.apiId, now, nullptr, &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(ChangeAppKey(*store.Data, row, &error));
  EXPECT_FALSE(error.empty());
}

struct InputCase {
  const char* appkey;
  const char* secret;
  const char* warning;
};

class KeyInputTest : public AppKeyPoolTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(KeyInputTest, RefusesMissingInputAndStoresNothing) {
  std::string error;
  EXPECT_FALSE(AddAppKey(*store.Data, GetParam().appkey, "", GetParam().secret, 0, &error));
  EXPECT_NE(error.find(GetParam().warning), std::string::npos) << error;
  std::vector<TAppKeyRow> rows;
  ASSERT_TRUE(ListAppKeys(*store.Data, rows));
  EXPECT_TRUE(rows.empty());
}

// Empty or blank keys and secrets, and keys with letters, spaces or full-width digits, are each
// refused without leaving a row behind.
INSTANTIATE_TEST_SUITE_P(Cases, KeyInputTest,
                         ::testing::Values(InputCase{"", "abc", "请输入接口ID！"},
                                           InputCase{" \t", "abc", "请输入接口ID！"},
                                           InputCase{"12345678", "", "请输入淘宝密钥！"},
                                           InputCase{"12345678", "   ", "请输入淘宝密钥！"},
                                           InputCase{"K1", "abc",
                                                     "接口ID(AppKey)只由数字组成，“K1”不是"},
                                           InputCase{"1234 5678", "abc", "“1234 5678”不是"},
                                           InputCase{"１２３", "abc", "“１２３”不是"}));

TEST_F(AppKeyPoolTest, AKeyIsAddedOnceAndTheRefusalNamesTheRowThatHasIt) {
  AddKey("11111111", {kToday});
  AddKey("22222222", {kToday});
  std::string error;
  // Surrounding spaces are trimmed before the duplicate check, and the refusal names the existing
  // key's row number in list order.
  EXPECT_FALSE(AddAppKey(*store.Data, " 22222222 ", "x", "other", 0, &error));
  EXPECT_EQ(error, "接口ID 22222222 已在第 2 行（旺旺帐号：nick-22222222），不能重复添加！");
  std::vector<TAppKeyRow> rows;
  ASSERT_TRUE(ListAppKeys(*store.Data, rows));
  EXPECT_EQ(rows.size(), 2u);
}

TEST_F(AppKeyPoolTest, DeleteTakesExactlyTheChosenRowOfAKeyStoredTwice) {
  // A store from before keys were unique may hold one key twice; both rows show and each goes
  // on its own.
  int first = AddKey("33333333", {kToday, true, 0, 0, 1});
  int other = AddKey("44444444", {kToday});
  int second = AddKey("33333333", {kToday, true, 0, 0, 2});
  std::vector<TAppKeyRow> rows;
  ASSERT_TRUE(ListAppKeys(*store.Data, rows));
  ASSERT_EQ(rows.size(), 3u);

  // Deleting by apiId removes only the second copy; the first copy and the other key stay in their
  // order.
  ASSERT_TRUE(DeleteAppKey(*store.Data, second));
  ASSERT_TRUE(ListAppKeys(*store.Data, rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].apiId, first);
  EXPECT_EQ(rows[1].apiId, other);

  std::string error;
  // A second delete of the same id fails with an error text.
  EXPECT_FALSE(DeleteAppKey(*store.Data, second, &error));
  EXPECT_FALSE(error.empty());
  // The remaining row can still be changed.
  rows[0].nick = "kept";
  EXPECT_TRUE(ChangeAppKey(*store.Data, rows[0], &error)) << error;
}

TEST_F(AppKeyPoolTest, ResetKeepsDatesAndPrioritiesAndDeleteRemovesTheKey) {
  int a = AddKey("A", {kYesterday, false, 9, 6, 3});
  int b = AddKey("B", {kToday, true, 2, 1, 0});
  // Reset makes every row OK with zero counters but keeps LastDate and Priority.
  ASSERT_TRUE(ResetAppKeyCounters(*store.Data));
  TKeyState ra = Row(a), rb = Row(b);
  EXPECT_TRUE(ra.IsOk && rb.IsOk);
  EXPECT_EQ(ra.UseCount + ra.ErrCount + rb.UseCount + rb.ErrCount, 0);
  EXPECT_EQ(ra.LastDate, kYesterday);
  EXPECT_EQ(ra.Priority, 3);

  ASSERT_TRUE(DeleteAppKey(*store.Data, a));
  std::vector<TAppKeyRow> rows;
  ASSERT_TRUE(ListAppKeys(*store.Data, rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].appkey, "B");
}

}  // namespace
