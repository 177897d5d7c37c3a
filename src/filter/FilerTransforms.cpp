/*
 * Applies a rule set's transforms to listing data, each gated by its flag in FFilerOption: regex
 * replacement lists over titles and descriptions, title prefix and suffix, price adjustment and a
 * fixed quantity. PrepareRegEx fills FRegExCache from both rule lists, and CompiledRegEx, and
 * through it DoRegExList, looks there before compiling again. Without the cache each rule still
 * works but compiles on every use. Money is worked in __int128 and clamped back into the money
 * type's range.
 */
#include <limits>

#include "filter/FilerDescCls.h"
#include "filter/RegEx.h"

namespace vistrel {

bool TFilerDescCls::PrepareRegEx(std::string* error) {
  FRegExCache.clear();
  for (const auto* list : {&FMyRegExList, &RegExTitleKey}) {
    for (const tMyRegEx& rule : *list) {
      // A pattern repeated within a list or across both lists compiles only once.
      if (FRegExCache.count(rule.RegExStr)) continue;
      auto re = TRegEx::Compile(rule.RegExStr, error);
      // The first invalid pattern stops the loop, and the cache then holds only the patterns met
      // before it.
      if (!re) return false;
      FRegExCache.emplace(rule.RegExStr, std::move(re));
    }
  }
  return true;
}

std::shared_ptr<const TRegEx> TFilerDescCls::CompiledRegEx(const std::string& pattern,
                                                           std::string* error) const {
  auto it = FRegExCache.find(pattern);
  if (it != FRegExCache.end()) return it->second;
  return TRegEx::Compile(pattern, error);
}

bool TFilerDescCls::DoRegEx(const std::string& desc, const std::string& regExStr,
                            const std::string& repStr, std::string& result, std::string* error) {
  auto re = TRegEx::Compile(regExStr, error);
  return re && re->Replace(desc, repStr, result, error);
}

bool TFilerDescCls::DoRegExList(const std::string& desc, const std::vector<tMyRegEx>& regExList,
                                std::string& result, std::string* error) const {
  // Descriptions are large: the first rule reads `desc` itself, and no rule means no copy.
  const std::string* current = &desc;
  std::string text;
  for (size_t i = 0; i < regExList.size(); ++i) {
    const tMyRegEx& rule = regExList[i];
    auto re = CompiledRegEx(rule.RegExStr, error);
    // Each rule reads the previous rule's output. On failure `result` is left as it was.
    if (!re || !re->Replace(*current, rule.RepStr, text, error)) {
      // Which rule, as the rule window counts them.
      const char* list = &regExList == &RegExTitleKey  ? "标题替换规则"
                         : &regExList == &FMyRegExList ? "描述替换规则"
                                                       : "替换规则";
      // For example, a failing second title rule gives "标题替换规则第 2 条：" followed by the message from
      // Compile or Replace.
      if (error) *error = list + ("第 " + std::to_string(i + 1) + " 条：") + *error;
      return false;
    }
    current = &text;
  }
  // When `result` is `desc` itself, as TransformTitle passes `text` for both, an empty list needs
  // no assignment. Otherwise, with no rules, `desc` is copied.
  if (current == &text)
    result = std::move(text);
  else if (&result != &desc)
    result = desc;
  return true;
}

bool TFilerDescCls::TransformTitle(const std::string& title, std::string& result,
                                   std::string* error) const {
  std::string text = title;
  // The rules run before the prefix and suffix are added, so they never see or change
  // BeginTitleAdd or EndTitleAdd. On failure `result` is untouched.
  if (FFilerOption.Contains(foRegExTitleKey) && !DoRegExList(text, RegExTitleKey, text, error))
    return false;
  if (FFilerOption.Contains(foBeginTitleAdd)) text = BeginTitleAdd + text;
  if (FFilerOption.Contains(foEndTitleAdd)) text += EndTitleAdd;
  result = std::move(text);
  return true;
}

// Amounts past the range of the money type stop at its ends instead of wrapping round.
static TCurrency ClampedCurrency(__int128 units) {
  constexpr __int128 kMin = std::numeric_limits<int64_t>::min();
  constexpr __int128 kMax = std::numeric_limits<int64_t>::max();
  return TCurrency{static_cast<int64_t>(units < kMin ? kMin : units > kMax ? kMax : units)};
}

TCurrency TFilerDescCls::AdjustPrice(TCurrency price) const {
  if (!FFilerOption.Contains(foAdjustPrice)) return price;
  // AdjustPriceType 0 adds a fixed amount. Any other value scales by a percentage rate and rounds
  // to whole yuan.
  if (AdjustPriceType == 0)
    return ClampedCurrency(static_cast<__int128>(price.Units) + AdjustPriceCount.Units);
  // Exact in integers: price * (100 + rate) / 100 in yuan is this numerator over kDen.
  constexpr __int128 kHundred = 100 * TCurrency::kScale;
  constexpr __int128 kDen = kHundred * TCurrency::kScale;
  __int128 num = static_cast<__int128>(price.Units) * (kHundred + AdjustPriceRate.Units);
  __int128 yuan = num / kDen, rest = num % kDen;
  // Example: an exact −10.5 truncates to −10 with rest −half. Flooring gives −11 with rest +half,
  // and the tie step below then returns −10.
  if (rest < 0) {  // floor division, so that rest lies in [0, kDen)
    yuan -= 1;
    rest += kDen;
  }
  // Ties go to the even yuan. A price of 10 at rate 5 gives exactly 10.5 and stays 10, while 11 at
  // rate 5 gives 11.55 and becomes 12.
  if (2 * rest > kDen || (2 * rest == kDen && yuan % 2 != 0)) yuan += 1;
  return ClampedCurrency(yuan * TCurrency::kScale);
}

int64_t TFilerDescCls::ChangeQuantity(int64_t num) const {
  // With foChgCount set every quantity becomes ChgCount, whatever `num` is.
  return FFilerOption.Contains(foChgCount) ? ChgCount : num;
}

}  // namespace vistrel
