/*
 * Describes each tItem column with its kind and turns text typed for a column into the value to
 * store. ItemColumns builds the list once, on its first call, and later lookups return that same
 * list. ItemValueFromText trims the text, stores Text and Memo columns unchanged, refuses the
 * auto-number column, stores an empty entry as null, and otherwise parses by kind. A failed parse
 * returns false with a Chinese message chosen by kind, and value is then left as it was.
 */
#include "store/ItemColumns.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/CommonFuncs.h"
#include "core/Currency.h"
#include "core/DateTime.h"

namespace vistrel {

const std::vector<TItemColumn>& ItemColumns() {
  using K = TItemColumnKind;
  static const std::vector<TItemColumn> columns = {
      {"ItemID", K::AutoNumber},
      {"num_iid", K::Text},
      {"title", K::Text},
      {"cid", K::Real},
      {"seller_cids", K::Memo},
      {"stuff_status", K::Text},
      {"location_state", K::Text},
      {"location_city", K::Text},
      {"item_type", K::Text},
      {"price", K::Money},
      {"auction_increment", K::Real},
      {"num", K::Real},
      {"valid_thru", K::Integer},
      {"freight_payer", K::Text},
      {"post_fee", K::Money},
      {"ems_fee", K::Money},
      {"express_fee", K::Money},
      {"has_invoice", K::YesNo},
      {"has_warranty", K::YesNo},
      {"approve_status", K::Text},
      {"has_showcase", K::YesNo},
      {"list_time", K::DateTime},
      {"description", K::Memo},
      {"cateProps", K::Memo},
      {"postage_id", K::Integer},
      {"has_discount", K::YesNo},
      {"modified", K::DateTime},
      {"upload_fail_msg", K::Real},
      {"picture_status", K::Memo},
      {"auction_point", K::Real},
      {"picture", K::Memo},
      {"video", K::Memo},
      {"skuProps", K::Memo},
      {"inputPids", K::Memo},
      {"inputValues", K::Memo},
      {"outer_id", K::Text},
      {"propAlias", K::Memo},
      {"auto_fill", K::Text},
      {"local_cid", K::Real},
      {"navigation_type", K::Real},
      {"user_name", K::Text},
      {"syncStatus", K::Integer},
      {"is_lighting_consigment", K::YesNo},
      {"is_xinpin", K::YesNo},
      {"foodparame", K::Memo},
      {"features", K::Memo},
      {"global_stock_type", K::Text},
      {"sub_stock_type", K::Real},
      {"sell_promise", K::YesNo},
      {"item_size", K::Text},
      {"item_weight", K::Text},
      {"pic_url", K::Text},
      {"IsimgAOk", K::YesNo},
      {"IsimgBOk", K::YesNo},
      {"ItemTag", K::Text},
      {"LoadTime", K::DateTime},
  };
  return columns;
}

const TItemColumn* FindItemColumn(const std::string& name) {
  // A linear scan with an exact, case-sensitive name match; an unknown name gives nullptr.
  for (const TItemColumn& c : ItemColumns())
    if (name == c.Name) return &c;
  return nullptr;
}

namespace {

bool ParseReal(const std::string& text, double& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  out = std::strtod(begin, &end);
  // Fails when nothing was parsed, on overflow, or on infinity or NaN, so "1e999" and "inf" are
  // refused.
  if (end == begin || errno == ERANGE || !std::isfinite(out)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0';
}

bool ParseInteger(const std::string& text, long long& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(begin, &end, 10);
  if (end == begin || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Base 10 with no fraction allowed, so "3.0" stops at the dot and fails, while "-7" passes.
  return *end == '\0';
}

}  // namespace

bool ItemValueFromText(const TItemColumn& column, const std::string& text, TVariant& value,
                       std::string& error) {
  using K = TItemColumnKind;
  const std::string trimmed = TrimStr(text);
  if (column.Kind == K::Text || column.Kind == K::Memo) {
    // The untrimmed text is stored, so spaces the user typed in a text field are kept.
    value = text;
    return true;
  }
  if (column.Kind == K::AutoNumber) {
    error = "不能修改";
    return false;
  }
  // After the auto-number check, any blank entry in another kind clears the field to null instead
  // of failing.
  if (trimmed.empty()) {
    value = TVariant();
    return true;
  }
  switch (column.Kind) {
    case K::Real: {
      double d = 0;
      if (!ParseReal(trimmed, d)) break;
      value = d;
      return true;
    }
    case K::Integer: {
      long long i = 0;
      if (!ParseInteger(trimmed, i)) break;
      value = i;
      return true;
    }
    case K::Money: {
      TCurrency money;
      if (!TCurrency::TryParse(trimmed, money)) break;
      // Money is stored as a double after TCurrency parsing, so the currency's own decimal limit
      // applies to what is accepted.
      value = money.ToDouble();
      return true;
    }
    case K::YesNo: {
      // Only the ASCII letters are lowercased, so "TRUE" and "True" both become 1.
      const std::string t = LowerAscii(trimmed);
      if (t == "1" || t == "true" || t == "是")
        value = 1;
      else if (t == "0" || t == "false" || t == "否")
        value = 0;
      else
        break;
      return true;
    }
    case K::DateTime: {
      TDateTime when = StrToDateTimeYmd(trimmed);
      if (when.IsZero()) break;
      // A date is stored in the parser's text form, so every stored date has one shape.
      value = when.ToString();
      return true;
    }
    default:
      break;
  }
  // Reached only after a parse failed, so each kind gets its own message; Real and any kind not
  // listed fall to the number message.
  switch (column.Kind) {
    case K::Integer:
      error = "须为整数";
      break;
    case K::YesNo:
      error = "须为 0 或 1";
      break;
    case K::DateTime:
      error = "须为日期时间，如 2024-05-20 08:30:00";
      break;
    case K::Money:
      error = "须为金额，最多四位小数";
      break;
    default:
      error = "须为数字";
      break;
  }
  return false;
}

}  // namespace vistrel
