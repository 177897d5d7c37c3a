#pragma once
#include <cstdint>
#include <string>
#include <variant>

namespace vistrel {

// A database value: NULL, an integer, a real number or text.
class TVariant {
 public:
  TVariant() = default;
  TVariant(std::nullptr_t) {}
  TVariant(int v) : FValue(static_cast<int64_t>(v)) {}
  TVariant(long v) : FValue(static_cast<int64_t>(v)) {}
  TVariant(long long v) : FValue(static_cast<int64_t>(v)) {}
  TVariant(bool v) : FValue(static_cast<int64_t>(v ? 1 : 0)) {}
  TVariant(double v) : FValue(v) {}
  TVariant(std::string v) : FValue(std::move(v)) {}
  TVariant(const char* v) : FValue(std::string(v)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(FValue); }
  bool IsInteger() const { return std::holds_alternative<int64_t>(FValue); }
  bool IsReal() const { return std::holds_alternative<double>(FValue); }
  bool IsText() const { return std::holds_alternative<std::string>(FValue); }

  // Conversions as a dataset field does them: NULL gives 0, false or empty text.
  int64_t AsInt64() const;
  int32_t AsInt32() const { return static_cast<int32_t>(AsInt64()); }
  double AsDouble() const;
  bool AsBool() const { return AsInt64() != 0; }
  std::string AsString() const;

  bool operator==(const TVariant&) const = default;

  using Storage = std::variant<std::monostate, int64_t, double, std::string>;
  const Storage& Raw() const { return FValue; }

 private:
  Storage FValue;
};

}  // namespace vistrel
