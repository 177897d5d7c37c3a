#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/Currency.h"
#include "core/DateTime.h"

namespace vistrel {

class TRecord;

// What a record field is, by its declared type name.
enum class TFieldKind { Integer, Boolean, Int64, String, DateTime, Currency, Double };

// A field's storage inside one record.
using TFieldRef =
    std::variant<int32_t*, bool*, int64_t*, std::string*, TDateTime*, TCurrency*, double*>;

struct TFieldDef {
  std::string Name;
  std::string TypeName;  // "Integer", "Boolean", "int64", "string", "TDateTime", "Currency", "Double"
  TFieldKind Kind;
  std::function<TFieldRef(TRecord&)> Ref;
};

// The list of a record class's fields with their names and type names, its bases' first. It is
// what lets records move between JSON replies, request parameters and table rows by name.
class TFieldTable {
 public:
  // A derived record's table starts as a copy of its base's: TFieldTable(TBase::StaticFields()).
  TFieldTable() = default;

  // Adds a field of class T; the type name follows from the member's C++ type.
  template <class T, class M>
  TFieldTable& Add(std::string name, M T::*member) {
    FDefs.push_back(TFieldDef{std::move(name), std::string(TypeNameOf<M>()), KindOf<M>(),
                              [member](TRecord& r) -> TFieldRef {
                                return &(static_cast<T&>(r).*member);
                              }});
    return *this;
  }

  const std::vector<TFieldDef>& Defs() const { return FDefs; }
  // Case-insensitive lookup; nullptr when there is no such field.
  const TFieldDef* Find(const std::string& name) const;

 private:
  template <class M>
  static constexpr TFieldKind KindOf() {
    if constexpr (std::is_same_v<M, int32_t>) return TFieldKind::Integer;
    else if constexpr (std::is_same_v<M, bool>) return TFieldKind::Boolean;
    else if constexpr (std::is_same_v<M, int64_t>) return TFieldKind::Int64;
    else if constexpr (std::is_same_v<M, std::string>) return TFieldKind::String;
    else if constexpr (std::is_same_v<M, TDateTime>) return TFieldKind::DateTime;
    else if constexpr (std::is_same_v<M, TCurrency>) return TFieldKind::Currency;
    else {
      static_assert(std::is_same_v<M, double>, "unsupported record field type");
      return TFieldKind::Double;
    }
  }
  template <class M>
  static constexpr const char* TypeNameOf() {
    constexpr TFieldKind k = KindOf<M>();
    return k == TFieldKind::Integer   ? "Integer"
           : k == TFieldKind::Boolean ? "Boolean"
           : k == TFieldKind::Int64   ? "int64"
           : k == TFieldKind::String  ? "string"
           : k == TFieldKind::DateTime ? "TDateTime"
           : k == TFieldKind::Currency ? "Currency"
                                       : "Double";
  }

  std::vector<TFieldDef> FDefs;
};

// Base of every record that moves by name: request, reply, item and export records.
class TRecord {
 public:
  virtual ~TRecord() = default;
  virtual const TFieldTable& Fields() const = 0;
};

}  // namespace vistrel
