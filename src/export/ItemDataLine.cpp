/*
 * Turns an export record into one tab-separated line for one of three layouts. Each layout's
 * columns are planned once into a field plus a rule chosen by the column key. GetLnData walks that
 * plan: plain columns are written by field type, and ruled columns get a layout-specific value.
 * Every text passes through AppendOneLine, so no line break or tab leaves its column. The Paipai
 * layout also writes the description to a file of its own.
 */
#include <strings.h>

#include <array>

#include "core/AtomicFile.h"
#include "core/TextCodec.h"
#include "export/ExportLayout.h"
#include "export/ItemData.h"
#include "export/ItemRules.h"
#include "filter/FilerDescCls.h"

namespace vistrel {
namespace {

// What decides a column beyond its field's type.
enum class TRule {
  None,
  Num,
  Title,
  Price,
  PostageId,
  Empty,
  Description,
  Picture,
  PictureStatus,
  StuffStatus,
  ItemType,
  FreightPayer,
  ApproveStatus,
};

struct TColumnPlan {
  const TFieldDef* Field;  // nullptr: the record has no such field, the column stays empty
  TRule Rule;
};

// Keys match regardless of case. Any key not listed gets None, so its field is written by type.
TRule RuleOfKey(const char* key) {
  static const std::array<std::pair<const char*, TRule>, 13> kRules = {{
      {"num", TRule::Num},
      {"title", TRule::Title},
      {"price", TRule::Price},
      {"postage_id", TRule::PostageId},
      {"user_name", TRule::Empty},
      {"num_iid", TRule::Empty},
      {"description", TRule::Description},
      {"picture", TRule::Picture},
      {"picture_status", TRule::PictureStatus},
      {"stuff_status", TRule::StuffStatus},
      {"item_type", TRule::ItemType},
      {"freight_payer", TRule::FreightPayer},
      {"approve_status", TRule::ApproveStatus},
  }};
  for (const auto& [name, rule] : kRules)
    if (strcasecmp(name, key) == 0) return rule;
  return TRule::None;
}

// Keys are looked up once per layout rather than once per line.
const std::vector<TColumnPlan>& PlanOf(int expType) {
  // The lambda runs once. It finds each column's field and rule for all three layouts up front.
  static const std::array<std::vector<TColumnPlan>, 3> kPlans = [] {
    std::array<std::vector<TColumnPlan>, 3> plans;
    for (int t = 0; t < 3; ++t)
      for (const TExportColumn& c : ExportLayoutColumns(t))
        plans[t].push_back({TItemData::StaticFields().Find(c.Key), RuleOfKey(c.Key)});
    return plans;
  }();
  static const std::vector<TColumnPlan> kNone;
  // An expType outside 0 to 2 gets the empty plan, so the line stays empty.
  return expType >= 0 && expType < 3 ? kPlans[expType] : kNone;
}

// Every text must stay within its column: a line break would end the record and a tab would
// start a new column for every reader of the file, inside quotes or not.
// The bytes AppendOneLine changes, without and with double quotes.
struct TLineSpecials {
  bool Plain[256] = {};
  bool Quoted[256] = {};
  // The constructor is constexpr, so both tables exist at compile time. A double quote is special
  // only in the quoted table.
  constexpr TLineSpecials() {
    for (unsigned char c : {'\r', '\n', '\t'}) Plain[c] = Quoted[c] = true;
    Quoted[static_cast<unsigned char>('"')] = true;
  }
};
constexpr TLineSpecials kLineSpecials;

void AppendOneLine(std::string& out, const std::string& text, bool doubleQuotes = false) {
  // A table rather than find_first_of, which looks each byte up in the set with a call of
  // its own: a description is tens of kilobytes.
  const bool* special = doubleQuotes ? kLineSpecials.Quoted : kLineSpecials.Plain;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Answers the position of the next special byte at or after `from`, or npos when the rest is
  // plain.
  auto next = [&](size_t from) {
    while (from < text.size() && !special[bytes[from]]) ++from;
    return from < text.size() ? from : std::string::npos;
  };
  size_t i = 0;
  // Plain runs go in whole: a description is tens of kilobytes with few line breaks.
  for (size_t at; (at = next(i)) != std::string::npos; i = at + 1) {
    out.append(text, i, at - i);
    const char c = text[at];
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      ++at;
    } else if (c == '"') {
      // Inside quotes a quote is doubled, the CSV escape: a"b becomes a""b.
      out += "\"\"";
    } else {
      out += ' ';
    }
  }
  // Appends the tail after the last special byte, or the whole text when it has none.
  out.append(text, i, std::string::npos);
}

void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  AppendOneLine(out, text, true);
  out += '"';
}

// An empty string writes nothing, not even quotes. Non-empty strings and date-times are written in
// quotes; numbers and booleans are written bare.
void AppendTypeValue(std::string& out, const TFieldDef& def, TRecord& record) {
  TFieldRef ref = def.Ref(record);
  switch (def.Kind) {
    // Each case reads the pointer alternative that matches the field's Kind.
    case TFieldKind::Integer: out += std::to_string(*std::get<int32_t*>(ref)); break;
    case TFieldKind::Int64: out += std::to_string(*std::get<int64_t*>(ref)); break;
    case TFieldKind::Boolean: out += *std::get<bool*>(ref) ? '1' : '0'; break;
    case TFieldKind::String: {
      const std::string& s = *std::get<std::string*>(ref);
      if (!s.empty()) AppendQuoted(out, s);
      break;
    }
    case TFieldKind::Currency: out += std::get<TCurrency*>(ref)->ToString(); break;
    case TFieldKind::DateTime:
      out += '"';
      out += std::get<TDateTime*>(ref)->ToString();
      out += '"';
      break;
    case TFieldKind::Double: break;
  }
}

bool SameText(const std::string& value, const char* word) {
  return strcasecmp(value.c_str(), word) == 0;
}

}  // namespace

bool TItemData::GetLnData(int expType, const TFilerDescCls& filerDescCls,
                          const std::string& imageDescPath, std::string& line,
                          std::string* error, bool* ruleFailed) const {
  line.clear();
  // Field references need a non-const record; AppendTypeValue only reads through them.
  auto& self = const_cast<TItemData&>(*this);
  const bool tb5 = expType == kExpTb5, paipai = expType == kExpPaipai;
  TRuledValues ruled;
  // Title, count and price are worked out before any column, so a failing rule leaves the line
  // empty.
  if (!RuledValuesOf(*this, filerDescCls, ruled, error)) {
    if (ruleFailed) *ruleFailed = true;
    return false;
  }
  // A column without a field still gets its tab, which keeps the later columns in place.
  for (const TColumnPlan& col : PlanOf(expType)) {
    if (col.Field) {
      switch (col.Rule) {
        case TRule::None: AppendTypeValue(line, *col.Field, self); break;
        case TRule::Num: line += std::to_string(ruled.Num); break;
        case TRule::Title:
          line += '"';
          AppendOneLine(line, ruled.Title);
          line += '"';
          break;
        case TRule::Price: line += ruled.Price.ToString(); break;
        case TRule::PostageId: line += '0'; break;
        case TRule::Empty: break;
        case TRule::Description: AppendOneLine(line, desc); break;
        case TRule::Picture:
          AppendOneLine(line, tb5 ? picture5 : picture4);
          break;
        case TRule::PictureStatus:
          AppendOneLine(line, tb5 ? picture_status5 : picture_status4);
          break;
        case TRule::StuffStatus:
          // Example: "NEW" in the Paipai layout gives "1"; any other value in a Taobao layout
          // gives "1", and "new" there gives "0".
          line += SameText(stuff_status, "new") ? (paipai ? "1" : "0") : (paipai ? "2" : "1");
          break;
        case TRule::ItemType: line += tb5 ? "0" : "\"b\""; break;
        case TRule::FreightPayer:
          // A seller-paid item gives "0" in the Taobao 4 layout and "1" in the others; anything
          // else gives "1" and "2".
          line += SameText(freight_payer, "seller") ? (expType == kExpTb4 ? "0" : "1")
                                                    : (expType == kExpTb4 ? "1" : "2");
          break;
        case TRule::ApproveStatus: line += SameText(approve_status, "onsale") ? '0' : '1'; break;
      }
    }
    line += '\t';
  }
  // The description file is written after the line is built. When that write fails, the line stays
  // filled but the call answers false.
  if (paipai) {
    std::string why;
    // The text is converted from UTF-8 before it is written.
    if (!WriteFileAtomically(imageDescPath + descFile, Utf8ToAnsi(desc), 0644, &why)) {
      if (error) *error = why;
      return false;
    }
  }
  return true;
}

}  // namespace vistrel
