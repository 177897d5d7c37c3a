/*
 * Manages the key table for the user: checks typed input, warns of duplicates, and adds, finds,
 * lists, changes, deletes and resets rows of tAppKeyInfo. Each database function opens its own
 * TQuery on data.conData, catches exceptions and reports through Fail, which fills the optional
 * error text and returns false. AddAppKey validates the input and checks uniqueness before
 * enciphering the secret and appending the row. ReadRow maps a row to TAppKeyRow without its
 * secret, so the secret reaches callers only in enciphered form, through FindAppKey.
 */
#include "api/AppKeyTable.h"

#include "api/AppKeyStore.h"
#include "core/CommonFuncs.h"
#include "core/Query.h"
#include "core/SecretCipher.h"
#include "core/TextCodec.h"
#include "core/dmData.h"

namespace vistrel {

namespace {

// Always false, so callers can write `return ok || Fail(...)`; `error` may be null.
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

TAppKeyRow ReadRow(const TQuery& q) {
  TAppKeyRow row;
  row.apiId = q.FieldByName("apiId").AsInt32();
  row.appkey = q.FieldByName("appkey").AsString();
  row.nick = q.FieldByName("nick").AsString();
  row.Priority = q.FieldByName("Priority").AsInt32();
  row.IsOk = q.FieldByName("IsOk").AsBool();
  row.LastDate = q.FieldByName("LastDate").AsString();
  row.UseCount = q.FieldByName("UseCount").AsInt32();
  row.ErrCount = q.FieldByName("ErrCount").AsInt32();
  return row;
}

constexpr const char* kNoSuchKey = "该接口已不在列表中（可能已被删除）";

}  // namespace

TAppKeyRow NewAppKeyRow() {
  TAppKeyRow row;
  row.IsOk = true;
  row.LastDate = AppKeyToday();
  return row;
}

// The key is trimmed first; an empty or blank key does not match the form, and any non-digit, such
// as a letter or an inner space, fails.
bool IsAppKeyForm(const std::string& appkey) {
  const std::string key = TrimStr(appkey);
  return !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
}

// Checks run in a fixed order, so a blank identifier with a blank secret reports NoAppKey.
TAppKeyInput CheckAppKeyFields(const std::string& appkey, const std::string& appsecret) {
  if (TrimStr(appkey).empty()) return TAppKeyInput::NoAppKey;
  if (TrimStr(appsecret).empty()) return TAppKeyInput::NoAppSecret;
  if (!IsAppKeyForm(appkey)) return TAppKeyInput::BadAppKey;
  return TAppKeyInput::Complete;
}

std::string CheckAppKeyInput(const std::string& appkey, const std::string& appsecret) {
  switch (CheckAppKeyFields(appkey, appsecret)) {
    case TAppKeyInput::NoAppKey:
      return "请输入接口ID！";
    case TAppKeyInput::NoAppSecret:
      return "请输入淘宝密钥！";
    case TAppKeyInput::BadAppKey:
      return "淘宝开放平台发放的接口ID(AppKey)只由数字组成，“" + TrimStr(appkey) +
             "”不是，请检查！";
    case TAppKeyInput::Complete:
      break;
  }
  return {};
}

std::string AppKeyTakenWarning(TdmData& data, const std::string& appkey) {
  const std::string key = TrimStr(appkey);
  TQuery q(data.conData);
  try {
    // The place in the list the user sees: table order, counted from 1.
    q.SetSql(
        "select nick, (select count(*) from tAppKeyInfo b where b.apiId<=a.apiId) as place "
        "from tAppKeyInfo a where trim(appkey)=:appkey order by apiId");
    q.SetParam("appkey", key);
    q.Open();
    // An empty result means the key may be added. For example, with rows of apiId 3, 7 and 9 and
    // the key held by 7, the place shown is 2.
    if (q.IsEmpty()) return {};
    return "接口ID " + key + " 已在第 " + q.FieldByName("place").AsString() + " 行（旺旺帐号：" +
           q.FieldByName("nick").AsString() + "），不能重复添加！";
  } catch (const std::exception& e) {
    return "无法查看接口ID " + key + " 是否已添加：" + e.what();
  }
}

bool AddAppKey(TdmData& data, TAppKeyRow& row, const std::string& appsecret, std::string* error) {
  if (std::string warning = CheckAppKeyInput(row.appkey, appsecret); !warning.empty())
    return Fail(error, warning);
  // Two rows of one key would be counted and chosen apart, and deleting one took both.
  if (std::string warning = AppKeyTakenWarning(data, row.appkey); !warning.empty())
    return Fail(error, warning);
  // The secret is kept as typed: blanks may belong to it.
  std::string stored = EncryptStrHex(appsecret);
  // An empty result is taken as the cipher failing, and no row is written then.
  if (stored.empty())
    return Fail(error, "the secret cannot be enciphered: the DesKey or CodePage (" +
                           AnsiCodePage() + ") of vistrel.conf is not usable for it");
  TQuery q(data.conData);
  try {
    // apiId=0 gives a dataset to Append into. ReadRow after Post reads back the stored row, its
    // new apiId included, into the caller's `row`.
    q.SetSql("select * from tAppKeyInfo where apiId=0");
    q.Open();
    q.Append();
    q.SetField("appkey", TrimStr(row.appkey));
    q.SetField("nick", TrimStr(row.nick));
    q.SetField("appsecret", stored);
    q.SetField("Priority", row.Priority);
    q.SetField("IsOk", row.IsOk);
    q.SetField("LastDate", row.LastDate);
    q.SetField("UseCount", row.UseCount);
    q.SetField("ErrCount", row.ErrCount);
    q.Post();
    row = ReadRow(q);
    return true;
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

bool AddAppKey(TdmData& data, const std::string& appkey, const std::string& nick,
               const std::string& appsecret, int32_t priority, std::string* error) {
  TAppKeyRow row = NewAppKeyRow();
  row.appkey = appkey;
  row.nick = nick;
  row.Priority = priority;
  return AddAppKey(data, row, appsecret, error);
}

bool FindAppKey(TdmData& data, int32_t apiId, TAppKeyRow& row, std::string* enciphered,
                std::string* error) {
  TQuery q(data.conData);
  try {
    q.SetSql("select * from tAppKeyInfo where apiId=:apiId");
    q.SetParam("apiId", apiId);
    q.Open();
    if (q.IsEmpty()) return Fail(error, kNoSuchKey);
    row = ReadRow(q);
    if (enciphered) *enciphered = q.FieldByName("appsecret").AsString();
    return true;
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

bool ChangeAppKey(TdmData& data, const TAppKeyRow& row, std::string* error) {
  TQuery q(data.conData);
  try {
    q.SetSql(
        "update tAppKeyInfo set nick=:nick, Priority=:Priority, IsOk=:IsOk "
        "where apiId=:apiId");
    q.SetParam("nick", TrimStr(row.nick));
    q.SetParam("Priority", row.Priority);
    q.SetParam("IsOk", row.IsOk);
    q.SetParam("apiId", row.apiId);
    // Zero rows changed means the apiId no longer exists, which is reported as kNoSuchKey rather
    // than as success.
    return q.ExecSql() > 0 || Fail(error, kNoSuchKey);
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

bool ListAppKeys(TdmData& data, std::vector<TAppKeyRow>& rows, std::string* error) {
  rows.clear();
  TQuery q(data.conData);
  try {
    q.SetSql(
        "select apiId, appkey, nick, Priority, IsOk, LastDate, UseCount, ErrCount "
        "from tAppKeyInfo order by apiId");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) rows.push_back(ReadRow(q));
    return true;
  } catch (const std::exception& e) {
    // Rows are cleared on failure as well, so a partial list never reaches the caller.
    rows.clear();
    return Fail(error, e.what());
  }
}

bool DeleteAppKey(TdmData& data, int32_t apiId, std::string* error) {
  TQuery q(data.conData);
  try {
    q.SetSql("delete from tAppKeyInfo where apiId=:apiId");
    q.SetParam("apiId", apiId);
    // Matches by apiId, not by appkey, so only this row is removed even if another row holds the
    // same identifier.
    return q.ExecSql() > 0 || Fail(error, kNoSuchKey);
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

bool ResetAppKeyCounters(TdmData& data, std::string* error) {
  TQuery q(data.conData);
  try {
    // There is no WHERE clause, so every row, including those resting today, becomes usable.
    // LastDate stays, so GetAppKeyInfo does not restart the day for rows already dated today.
    q.SetSql("update tAppKeyInfo set IsOk=1, ErrCount=0, UseCount=0");
    q.ExecSql();
    return true;
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

}  // namespace vistrel
