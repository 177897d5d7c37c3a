#include "api/AppKeyTable.h"

#include "api/AppKeyStore.h"
#include "core/CommonFuncs.h"
#include "core/Query.h"
#include "core/SecretCipher.h"
#include "core/dmData.h"

namespace vistrel {

void SetNewAppKeyDefaults(TQuery& query, const std::string& today) {
  query.SetField("Priority", 0);
  query.SetField("ErrCount", 0);
  query.SetField("UseCount", 0);
  query.SetField("IsOk", true);
  query.SetField("LastDate", today);
}

std::string CheckAppKeyInput(const std::string& appkey, const std::string& appsecret) {
  if (TrimStr(appkey).empty()) return "请输入接口ID！";
  if (TrimStr(appsecret).empty()) return "请输入淘宝密钥！";
  return {};
}

bool AddAppKey(TdmData& data, const std::string& appkey, const std::string& nick,
               const std::string& appsecret, int32_t priority, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (std::string warning = CheckAppKeyInput(appkey, appsecret); !warning.empty())
    return fail(warning);
  // The secret is kept as typed: blanks may belong to it.
  std::string stored = EncryptStrHex(appsecret);
  if (stored.empty()) return fail("the installation's DesKey is not usable");
  TQuery q(data.conData);
  try {
    q.SetSql("select * from tAppKeyInfo where apiId=0");
    q.Open();
    q.Append();
    SetNewAppKeyDefaults(q, AppKeyToday());
    q.SetField("appkey", TrimStr(appkey));
    q.SetField("nick", TrimStr(nick));
    q.SetField("appsecret", stored);
    q.SetField("Priority", priority);
    q.Post();
    return true;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

bool ListAppKeys(TdmData& data, std::vector<TAppKeyRow>& rows) {
  rows.clear();
  TQuery q(data.conData);
  try {
    q.SetSql(
        "select apiId, appkey, nick, Priority, IsOk, LastDate, UseCount, ErrCount "
        "from tAppKeyInfo order by apiId");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      TAppKeyRow row;
      row.apiId = q.FieldByName("apiId").AsInt32();
      row.appkey = q.FieldByName("appkey").AsString();
      row.nick = q.FieldByName("nick").AsString();
      row.Priority = q.FieldByName("Priority").AsInt32();
      row.IsOk = q.FieldByName("IsOk").AsBool();
      row.LastDate = q.FieldByName("LastDate").AsString();
      row.UseCount = q.FieldByName("UseCount").AsInt32();
      row.ErrCount = q.FieldByName("ErrCount").AsInt32();
      rows.push_back(std::move(row));
    }
    return true;
  } catch (const std::exception&) {
    rows.clear();
    return false;
  }
}

int DeleteAppKey(TdmData& data, const std::string& appkey) {
  TQuery q(data.conData);
  try {
    q.SetSql("delete from tAppKeyInfo where appkey=:appkey");
    q.SetParam("appkey", appkey);
    return q.ExecSql();
  } catch (const std::exception&) {
    return -1;
  }
}

bool ResetAppKeyCounters(TdmData& data) {
  TQuery q(data.conData);
  try {
    q.SetSql("update tAppKeyInfo set IsOk=1, ErrCount=0, UseCount=0");
    q.ExecSql();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vistrel
