/*
 * Chooses and counts API keys in tAppKeyInfo. UsableAppKeyProblem only counts rows. GetAppKeyInfo
 * picks the first usable row, ordered by fewest errors, then highest priority, then fewest uses,
 * and starts that row's day. SaveAppUseCount adds uses or errors to one row. Both writers share
 * the query data.qryAppKey and bump a process-wide version after each post, so views know when to
 * re-read the counters. A key is usable when it is dated today and still IsOk, or when its
 * LastDate is another day or null.
 */
#include "api/AppKeyStore.h"

#include <algorithm>
#include <atomic>

#include "core/DateTime.h"
#include "core/MyComm.h"
#include "core/Query.h"
#include "core/SecretCipher.h"
#include "core/dmData.h"

namespace vistrel {

std::string AppKeyToday() { return TDateTime::Now().DateString(); }

namespace {
// Bumped after each posted counter or date write below, and read through AppKeyCountersVersion.
std::atomic<uint64_t> gCountersVersion{0};

// A key rested for the day (IsOk off) is usable again on the next.
constexpr const char* kUsableWhere =
    "(LastDate=:LastDate and IsOk<>0) or (LastDate<>:LastDate2)  or (LastDate is null)";
}  // namespace

uint64_t AppKeyCountersVersion() { return gCountersVersion.load(); }

std::string UsableAppKeyProblem(TdmData& data, const std::string& today) {
  try {
    TQuery q(data.conData);
    q.SetSql(std::string("SELECT count(*) AS n FROM tAppKeyInfo WHERE ") + kUsableWhere);
    q.SetParam("LastDate", today);
    q.SetParam("LastDate2", today);
    q.Open();
    // Any usable row means there is no problem; otherwise a second count tells an empty table from
    // one whose keys all rest today.
    if (q.FieldByName("n").AsInt64() > 0) return {};
    q.SetSql("SELECT count(*) AS n FROM tAppKeyInfo");
    q.ClearParams();
    q.Open();
    if (q.FieldByName("n").AsInt64() > 0)
      return "没有可用的淘宝接口密钥：所有密钥今天出错过多，已暂停使用到明天。请在“淘宝接口设置”中"
             "重置或添加密钥。";
    return "没有可用的淘宝接口密钥，请先在“淘宝接口设置”中添加密钥。";
  } catch (const std::exception& e) {
    return std::string("读取淘宝接口密钥失败：") + e.what();
  }
}

bool GetAppKeyInfo(TdmData& data, TAppKey& key, const std::string& today) {
  TQuery& q = data.qryAppKey;
  try {
    q.SetSql(std::string("SELECT * FROM tAppKeyInfo WHERE ") + kUsableWhere +
             " ORDER BY ErrCount, Priority DESC,UseCount");
    q.ClearParams();
    q.SetParam("LastDate", today);
    q.SetParam("LastDate2", today);
    q.Open();
    if (q.IsEmpty()) {
      q.Close();
      if (MyComm) MyComm->Wlog("获取淘宝接口密钥失败，无可用淘宝接口密钥！");
      return false;
    }
    TAppKey found;
    found.apiId = q.FieldByName("apiId").AsInt32();
    found.nick = q.FieldByName("nick").AsString();
    found.appkey = q.FieldByName("appkey").AsString();
    found.appsecret = DecryptHexStr(q.FieldByName("appsecret").AsString());
    // The cipher's zero fill comes back with the text; a typed secret never holds a zero byte.
    found.appsecret.erase(std::min(found.appsecret.find('\0'), found.appsecret.size()));
    const TVariant& lastDate = q.FieldByName("LastDate");
    // A row last dated on another day, or never, starts today afresh: re-enabled with zeroed
    // counters, so yesterday's rest lifts the first time the key is picked.
    if (lastDate.IsNull() || lastDate.AsString() != today) {
      q.Edit();
      q.SetField("LastDate", today);
      q.SetField("IsOk", true);
      q.SetField("UseCount", 0);
      q.SetField("ErrCount", 0);
      q.Post();
      ++gCountersVersion;
    }
    q.Close();
    key.apiId = found.apiId;
    key.nick = found.nick;
    key.appkey = found.appkey;
    key.appsecret = found.appsecret;
    if (MyComm) MyComm->Wlog("获取淘宝接口密钥成功！[" + key.appkey + "]");
    return true;
  } catch (const std::exception&) {
    q.Close();
    return false;
  }
}

void SaveAppUseCount(TdmData& data, int32_t ID, int32_t UseCount, int32_t ErrCount, int maxErr,
                     const std::string& today) {
  TQuery& q = data.qryAppKey;
  try {
    q.SetSql("SELECT * FROM tAppKeyInfo where apiId=:ID");
    q.ClearParams();
    q.SetParam("ID", ID);
    q.Open();
    if (q.IsEmpty()) {
      q.Close();
      return;
    }
    q.Edit();
    // A UseCount of 0 or less is an error report. For example, with maxErr 10, a stored ErrCount
    // of 9 and ErrCount 2 gives 11 > 10, which rests the key until another day.
    if (UseCount <= 0) {
      int64_t errors = q.FieldByName("ErrCount").AsInt64() + ErrCount;
      q.SetField("ErrCount", static_cast<long long>(errors));
      q.SetField("LastDate", today);
      if (errors > maxErr) q.SetField("IsOk", false);
    } else if (q.FieldByName("LastDate").AsString() != today) {
      q.SetField("LastDate", today);
      q.SetField("IsOk", true);
      q.SetField("UseCount", UseCount);
    } else {
      q.SetField("UseCount",
                 static_cast<long long>(q.FieldByName("UseCount").AsInt64() + UseCount));
    }
    q.Post();
    ++gCountersVersion;
    q.Close();
  } catch (const std::exception&) {
    // Only an unposted edit is cancelled before closing, so the shared query is left closed for
    // the next call.
    if (q.GetState() != TQuery::State::Browse) q.Cancel();
    q.Close();
  }
}

}  // namespace vistrel
