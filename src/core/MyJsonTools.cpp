/*
 * Copies values between a record's named fields and the current row of a TQuery, in either
 * direction. Each call asks GetFieldList for the taking part columns and builds one TNameSet of
 * them. It then walks the record's field definitions and skips any whose name is not in the set,
 * so fields with no matching column keep their values. Values pass through TVariant, converted by
 * the field's kind.
 */
#include "core/MyJsonTools.h"

#include <unordered_set>

#include "core/CommonFuncs.h"

namespace vistrel {
namespace {

// Names are matched without regard to case; a record has dozens of fields, matched per row.
class TNameSet {
 public:
  explicit TNameSet(const std::vector<std::string>& names) {
    // Names are stored lowercased so that Contains matches regardless of case; names differing
    // only in case collapse into one entry.
    for (const auto& n : names) FNames.insert(LowerAscii(n));
  }
  bool Contains(const std::string& name) const { return FNames.count(LowerAscii(name)) > 0; }

 private:
  std::unordered_set<std::string> FNames;
};

}  // namespace

std::vector<std::string> TMyJsonTools::SplitNameList(const std::string& text) {
  std::vector<std::string> names;
  std::string cur;
  bool quoted = false;
  // Quotes only toggle whether separators count and are never kept: `a, "b c"` yields "a" at the
  // comma, skips the blank, then keeps "b c" whole with its blank and yields it at the end.
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      // A run of separators yields no empty names, since an empty `cur` is never pushed.
      if (!cur.empty()) names.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) names.push_back(std::move(cur));
  return names;
}

std::vector<std::string> TMyJsonTools::GetFieldList(const TQuery& dataSet,
                                                    const std::string& readList,
                                                    const std::string& notReadList) {
  const auto& columns = dataSet.FieldNames();
  std::vector<std::string> result;
  if (!readList.empty()) {
    // Names of `readList` that are no column are dropped; the kept name is the list's spelling,
    // which later matching treats the same since all lookups ignore case.
    for (const auto& name : SplitNameList(readList))
      if (dataSet.FieldIndex(name) >= 0) result.push_back(name);
  } else if (!notReadList.empty()) {
    const TNameSet excluded(SplitNameList(notReadList));
    for (const auto& c : columns)
      if (!excluded.Contains(c)) result.push_back(c);
  } else {
    result = columns;
  }
  return result;
}

bool TMyJsonTools::DataSetToMyObject(const TQuery& dataSet, TRecord& record,
                                     const std::string& readList, const std::string& notReadList) {
  // In Edit or Insert state Value reads the edit buffer, so being past the last row only refuses
  // the read while browsing.
  if (!dataSet.Active() || dataSet.IsEmpty() ||
      (dataSet.GetState() == TQuery::State::Browse && dataSet.Eof()))
    return false;
  const TNameSet columns(GetFieldList(dataSet, readList, notReadList));
  for (const auto& def : record.Fields().Defs()) {
    if (!columns.Contains(def.Name)) continue;
    const TVariant& v = dataSet.FieldByName(def.Name);
    TFieldRef ref = def.Ref(record);
    switch (def.Kind) {
      case TFieldKind::Integer: *std::get<int32_t*>(ref) = v.AsInt32(); break;
      case TFieldKind::Boolean: *std::get<bool*>(ref) = v.AsBool(); break;
      // Read through 64 bits: marketplace picture identifiers exceed 2^31.
      case TFieldKind::Int64: *std::get<int64_t*>(ref) = v.AsInt64(); break;
      case TFieldKind::String: *std::get<std::string*>(ref) = v.AsString(); break;
      case TFieldKind::DateTime:
        *std::get<TDateTime*>(ref) = v.IsNull() ? TDateTime{} : StrToDateTimeYmd(v.AsString());
        break;
      case TFieldKind::Currency:
        *std::get<TCurrency*>(ref) = v.IsText() ? [&] {
          TCurrency c;
          return TCurrency::TryParse(v.AsString(), c) ? c : TCurrency{};
        }()
                                                : TCurrency::FromDouble(v.AsDouble());
        break;
      case TFieldKind::Double: break;  // not read, as the column types do not say how
    }
  }
  return true;
}

bool TMyJsonTools::MyObjectToDataSetOfField(const TRecord* record, TQuery& dataSet,
                                            const std::string& readList,
                                            const std::string& notReadList) {
  // Without a record nothing is written and the row stays as it was.
  if (!record) return false;
  const TNameSet columns(GetFieldList(dataSet, readList, notReadList));
  auto& rec = const_cast<TRecord&>(*record);
  for (const auto& def : record->Fields().Defs()) {
    if (!columns.Contains(def.Name)) continue;
    TFieldRef ref = def.Ref(rec);
    TVariant value;
    switch (def.Kind) {
      // Integers widen to long long so the variant holds them as a 64-bit integer, the same kind a
      // column read gives back.
      case TFieldKind::Integer: value = TVariant(static_cast<long long>(*std::get<int32_t*>(ref))); break;
      case TFieldKind::Boolean: value = TVariant(*std::get<bool*>(ref)); break;
      case TFieldKind::Int64: value = TVariant(static_cast<long long>(*std::get<int64_t*>(ref))); break;
      case TFieldKind::String: value = TVariant(*std::get<std::string*>(ref)); break;
      case TFieldKind::DateTime: {
        const TDateTime& d = *std::get<TDateTime*>(ref);
        // A zero date is written as null, the reverse of how DataSetToMyObject reads a null date.
        value = d.IsZero() ? TVariant() : TVariant(d.ToString());
        break;
      }
      case TFieldKind::Currency: value = TVariant(std::get<TCurrency*>(ref)->ToDouble()); break;
      case TFieldKind::Double: value = TVariant(*std::get<double*>(ref)); break;
    }
    // SetField throws unless the query is in edit or insert state, and marks the column modified,
    // so Post writes only the fields copied here.
    dataSet.SetField(def.Name, std::move(value));
  }
  return true;
}

}  // namespace vistrel
