#include "api/SendBas.h"

#include "api/AppKeyInfo.h"
#include "core/DateTime.h"
#include "core/Digest.h"

namespace vistrel {
namespace {

std::string FieldText(const TFieldDef& def, TRecord& record) {
  return std::visit(
      [](auto* p) -> std::string {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>)
          return *p;
        else if constexpr (std::is_same_v<T, bool>)
          return *p ? "true" : "false";
        else if constexpr (std::is_same_v<T, TDateTime>)
          return p->ToString();
        else if constexpr (std::is_same_v<T, TCurrency>)
          return p->ToString();
        else
          return std::to_string(*p);
      },
      def.Ref(record));
}

}  // namespace

const TFieldTable& TSendBas::StaticFields() {
  static const TFieldTable table = TFieldTable().Add("method", &TSendBas::method);
  return table;
}

bool TSendBas::GetParams(TParamList& sParams, const tAppKeyInfo& AppKeyInfo) const {
  sParams.Clear();
  // The table reads through a non-const record; nothing is written.
  auto& self = const_cast<TSendBas&>(*this);
  for (const auto& def : Fields().Defs()) sParams.SetValue(def.Name, FieldText(def, self));
  AddSysParams(sParams, AppKeyInfo);
  return true;
}

void TSendBas::AddSysParams(TParamList& sParams, const tAppKeyInfo& AppKeyInfo) {
  // The platform reads the timestamp as Beijing time and refuses stale ones, so it is written
  // in GMT+8 whatever zone this machine is set to.
  sParams.SetValue("timestamp", TDateTime::NowBeijing().ToString());
  sParams.SetValue("format", "json");
  sParams.SetValue("app_key", AppKeyInfo.appkey());
  sParams.SetValue("v", "2.0");
  sParams.SetValue("sign_method", "md5");
  sParams.SetValue("session", AppKeyInfo.sessionkey());
  std::string sign = GetSign(sParams, AppKeyInfo);
  sParams.SetValue("sign", sign);
}

std::string TSendBas::GetSign(TParamList& sParams, const tAppKeyInfo& AppKeyInfo) {
  return GetSign(sParams, AppKeyInfo.appsecret());
}

std::string TSendBas::GetSign(TParamList& sParams, const std::string& appSecret) {
  sParams.Sort();
  std::string text = appSecret;
  for (const auto& [name, value] : sParams.Lines()) text += name + value;
  text += appSecret;
  return GetUTF8MD5(text);
}

// Text is UTF-8 in memory, so its bytes are already the UTF-8 encoding.
std::string TSendBas::GetUTF8MD5(const std::string& str) { return Md5HexOfBytes(str); }

}  // namespace vistrel
