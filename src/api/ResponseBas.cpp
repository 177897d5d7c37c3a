/*
 * Reads reply JSON into records through their field tables. Unmarshal looks up each field's member
 * by exact name, and SetField converts the member's text to the field's kind, falling back to a
 * zero value. Because every field is written even when its member is missing, a reused record
 * keeps nothing from an earlier reply. GetErrorCode creates the error record on first use and
 * reads "error_response" into it.
 */
#include "api/ResponseBas.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <limits>

#include "api/ErrorResponse.h"
#include "core/CommonFuncs.h"

namespace vistrel {
namespace {

// Integers are tried as Int64 first, then as Uint64 for values above the Int64 range, and only
// then as a double.
std::string NumberText(const TJsonValue& v) {
  if (v.IsInt64()) return std::to_string(v.GetInt64());
  if (v.IsUint64()) return std::to_string(v.GetUint64());
  double d = v.GetDouble();
  // An integral number is written without a fraction, as "12" rather than "12.0".
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e18)
    return std::to_string(static_cast<long long>(d));
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  v.Accept(writer);
  return buffer.GetString();
}

// Text that does not parse reads as 0.
int64_t ReadInt64(const std::string& text) {
  long long value = 0;
  return TryStrToInt64(text, value) ? value : 0;
}

void SetField(const TFieldDef& def, TRecord& record, const TJsonValue* member) {
  TFieldRef ref = def.Ref(record);
  // Only a JSON true sets the flag. A string "true", a number or a missing member gives false.
  if (def.Kind == TFieldKind::Boolean) {
    *std::get<bool*>(ref) = member && member->IsTrue();
    return;
  }
  std::string text = TResponseBas::JsonText(member);
  switch (def.Kind) {
    case TFieldKind::Integer: {
      // A value outside the int32 range becomes 0 rather than wrapping, so 3000000000 reads as 0.
      int64_t v = ReadInt64(text);
      bool fits =
          v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
      *std::get<int32_t*>(ref) = fits ? static_cast<int32_t>(v) : 0;
      break;
    }
    case TFieldKind::Int64:
      *std::get<int64_t*>(ref) = ReadInt64(text);
      break;
    case TFieldKind::String:
      *std::get<std::string*>(ref) = text;
      break;
    case TFieldKind::DateTime:
      *std::get<TDateTime*>(ref) = text.empty() ? TDateTime{} : StrToDateTimeYmd(text);
      break;
    case TFieldKind::Currency: {
      TCurrency amount;
      // An amount that fails to parse is set to zero rather than left half-read.
      if (text.empty() || !TCurrency::TryParse(text, amount)) amount = TCurrency{};
      *std::get<TCurrency*>(ref) = amount;
      break;
    }
    default:
      break;  // no reply member maps to other kinds
  }
}

}  // namespace

TResponseBas::TResponseBas() = default;
TResponseBas::~TResponseBas() = default;

const TFieldTable& TResponseBas::StaticFields() {
  static const TFieldTable table;
  return table;
}

int TResponseBas::GetData(const TJsonValue* value) {
  // InitData runs before the object check, so a derived record's reset happens even when the read
  // then fails.
  InitData();
  if (!value || !value->IsObject()) return 0;
  Unmarshal(*value);
  return 1;
}

void TResponseBas::InitData() {
  if (FError_response) FError_response->InitData();
}

void TResponseBas::Unmarshal(const TJsonValue& object) {
  for (const auto& def : Fields().Defs())
    SetField(def, *this, GetJSONValue(&object, def.Name.c_str()));
}

int TResponseBas::GetErrorCode(const TJsonValue* reply) {
  if (!FError_response) FError_response = std::make_unique<TError_response>();
  // A reply without "error_response" yields no member, so GetData answers 0 and the code is 0. An
  // error object whose code reads as 0 also answers 0.
  if (FError_response->GetData(GetJSONValue(reply, "error_response")) > 0)
    return FError_response->code;
  return 0;
}

const TJsonValue* TResponseBas::GetJSONValue(const TJsonValue* value, const char* name) {
  if (!value || !value->IsObject()) return nullptr;
  // FindMember answers the first of two equal names.
  auto it = value->FindMember(name);
  return it == value->MemberEnd() ? nullptr : &it->value;
}

std::string TResponseBas::JsonText(const TJsonValue* value) {
  if (!value) return {};
  // The stored length is used, so text containing NUL bytes is kept whole.
  if (value->IsString()) return std::string(value->GetString(), value->GetStringLength());
  if (value->IsNumber()) return NumberText(*value);
  return {};
}

}  // namespace vistrel
