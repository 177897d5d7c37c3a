#pragma once
#include <string>

#include "api/ParamList.h"
#include "core/Record.h"

namespace vistrel {

class tAppKeyInfo;

// Base of every request record. A derived record declares one text field per API parameter,
// named exactly as the parameter, and lists them in its field table: the table is what goes
// on the wire, so it must hold nothing else.
class TSendBas : public TRecord {
 public:
  std::string method;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }

  // Fills `sParams` with the complete signed parameter list for the holder's key. Always true.
  bool GetParams(TParamList& sParams, const tAppKeyInfo& AppKeyInfo) const;
  // Adds the system parameters and, last, "sign".
  static void AddSysParams(TParamList& sParams, const tAppKeyInfo& AppKeyInfo);
  // Sorts `sParams` in place and answers its signature under the holder's secret.
  static std::string GetSign(TParamList& sParams, const tAppKeyInfo& AppKeyInfo);
  static std::string GetSign(TParamList& sParams, const std::string& appSecret);
  // Upper-case hexadecimal MD5 of the text's UTF-8 bytes.
  static std::string GetUTF8MD5(const std::string& str);
};

}  // namespace vistrel
