/*
 * Tests how TFilerDescCls changes an item: price adjustment by a fixed amount or a rate, quantity
 * replacement, title rules with prefix and suffix, and regular-expression replacement alone,
 * chained and across threads. Each transform acts only when its flag is set through
 * SetFilerOption. Several tests check that a failure leaves the output untouched and names the
 * broken pattern in the error.
 */
#include <gtest/gtest.h>

#include <thread>

#include "filter/FilerDescCls.h"
#include "filter/RegEx.h"

using namespace vistrel;

namespace {

// Parses a test amount; a text that fails to parse fails the test but still returns the default
// value, so the test runs on.
TCurrency Money(const std::string& text) {
  TCurrency c;
  EXPECT_TRUE(TCurrency::TryParse(text, c)) << text;
  return c;
}

}  // namespace

// Type 0 adds Adjust as a fixed amount; the cases show every other type taking Adjust as a
// percentage rate.
struct TPriceCase {
  int Type;
  std::string Price, Adjust, Expected;
};

// Lets gtest show a failing case as, for example, 10 % 15 rather than as raw bytes.
void PrintTo(const TPriceCase& c, std::ostream* os) {
  *os << c.Price << (c.Type == 0 ? " + " : " % ") << c.Adjust;
}

class AdjustPriceTest : public testing::TestWithParam<TPriceCase> {};

TEST_P(AdjustPriceTest, AmountsExactRatesRoundedHalfToEven) {
  const TPriceCase& c = GetParam();
  TFilerDescCls rules;
  rules.SetFilerOption(tFilerOptions{foAdjustPrice});
  rules.AdjustPriceType = c.Type;
  (c.Type == 0 ? rules.AdjustPriceCount : rules.AdjustPriceRate) = Money(c.Adjust);
  // Traced: 10 at rate 15 gives 11.5, which rounds to the even 12; 11 at rate 50 gives 16.5, which
  // rounds down to the even 16.
  EXPECT_EQ(rules.AdjustPrice(Money(c.Price)).ToString(), c.Expected)
      << c.Price << " adjusted by " << c.Adjust;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustPriceTest,
    testing::Values(TPriceCase{1, "10", "15", "12"},  // 11.5
                    TPriceCase{1, "11", "50", "16"},  // 16.5
                    TPriceCase{1, "99.5", "0", "100"}, TPriceCase{1, "98.5", "0", "98"},
                    TPriceCase{0, "10.25", "-0.5", "9.75"},
                    TPriceCase{2, "10.01", "-50", "5"},  // 5.005: just above half
                    TPriceCase{1, "-2.5", "0", "-2"},
                    TPriceCase{1, "123456789.1234", "12.5", "138888888"},
                    TPriceCase{0, "0.0001", "99999.9999", "100000"}));

// The type and rate are set but foAdjustPrice is not, so the price comes back unchanged.
TEST(AdjustPrice, WithoutTheFlagThePriceStays) {
  TFilerDescCls rules;
  rules.AdjustPriceType = 1;
  rules.AdjustPriceRate = Money("15");
  EXPECT_EQ(rules.AdjustPrice(Money("10.3")), Money("10.3"));
}

// The fixed amount doubles each end (kMax + kMax, kMin + kMin) and a rate of 300 makes four times
// the price; each result is held at the end it would pass.
TEST(AdjustPrice, StopsAtTheEndsOfTheMoneyRange) {
  // A sum or a rate past the largest amount would otherwise wrap round to a negative price.
  const TCurrency kMax{INT64_MAX}, kMin{INT64_MIN};
  TFilerDescCls rules;
  rules.SetFilerOption(tFilerOptions{foAdjustPrice});
  rules.AdjustPriceCount = kMax;
  EXPECT_EQ(rules.AdjustPrice(kMax), kMax);
  rules.AdjustPriceCount = kMin;
  EXPECT_EQ(rules.AdjustPrice(kMin), kMin);
  // From here the rate applies and AdjustPriceCount is ignored.
  rules.AdjustPriceType = 1;
  rules.AdjustPriceRate = Money("300");
  EXPECT_EQ(rules.AdjustPrice(kMax), kMax);
  EXPECT_EQ(rules.AdjustPrice(kMin), kMin);
}

// Without foChgCount a quantity passes through, even one past the 32-bit range; with it every
// quantity becomes ChgCount.
TEST(ChangeQuantity, FollowsTheFlag) {
  TFilerDescCls rules;
  rules.ChgCount = 30;
  EXPECT_EQ(rules.ChangeQuantity(5000000000LL), 5000000000LL);
  rules.SetFilerOption(tFilerOptions{foChgCount});
  EXPECT_EQ(rules.ChangeQuantity(7), 30);
}

TEST(TransformTitle, RulesThenPrefixAndSuffix) {
  TFilerDescCls rules;
  rules.BeginTitleAdd = "[";
  rules.EndTitleAdd = "]";
  rules.RegExTitleKey = {{"b", "x"}};
  rules.SetFilerOption(tFilerOptions{foBeginTitleAdd, foEndTitleAdd, foRegExTitleKey});
  std::string title;
  ASSERT_TRUE(rules.TransformTitle("abc", title));
  EXPECT_EQ(title, "[axc]");

  // The prefix is added after the rules, so a rule never sees it.
  rules.RegExTitleKey = {{"^\\[?a", "A"}, {"A", "B"}};
  // The rules run in order on the text before the prefix is added: the first turns the leading a
  // into A, the second turns that A into B.
  ASSERT_TRUE(rules.TransformTitle("abc", title));
  EXPECT_EQ(title, "[Bbc]");

  // Only the suffix flag stays on, so the rules and prefix are skipped; multibyte UTF-8 text
  // passes through whole.
  rules.SetFilerOption(tFilerOptions{foEndTitleAdd});
  ASSERT_TRUE(rules.TransformTitle("2024新款 连衣裙", title));
  EXPECT_EQ(title, "2024新款 连衣裙]");
}

// The first rule is valid and the second has an unclosed group; the call fails, keeps the old
// title and reports the broken pattern with the matcher's message.
TEST(TransformTitle, InvalidRuleFailsWithPatternAndMessage) {
  TFilerDescCls rules;
  rules.RegExTitleKey = {{"ok", "fine"}, {"(连衣裙", "x"}};
  rules.SetFilerOption(tFilerOptions{foRegExTitleKey, foBeginTitleAdd});
  std::string title = "unchanged", error;
  EXPECT_FALSE(rules.TransformTitle("连衣裙", title, &error));
  EXPECT_EQ(title, "unchanged");
  EXPECT_NE(error.find("(连衣裙"), std::string::npos) << error;
  EXPECT_NE(error.find("missing closing parenthesis"), std::string::npos) << error;

  // Nothing fails while the rules are off.
  rules.SetFilerOption(tFilerOptions{});
  EXPECT_TRUE(rules.TransformTitle("连衣裙", title, &error));
  EXPECT_EQ(title, "连衣裙");
}

struct TRegExCase {
  std::string Text, Pattern, Rep, Expected;
};

void PrintTo(const TRegExCase& c, std::ostream* os) { *os << c.Pattern << " -> " << c.Rep; }

class DoRegExTest : public testing::TestWithParam<TRegExCase> {};

// The cases show $1 and \1 inserting groups, $0 the whole match, $$ and \$ a dollar; a lone $, \n
// and a trailing backslash stay literal. $11 takes two digits when group 11 exists, $12 is group 1
// then 2, and an unset group inserts nothing. Empty matches fall between whole UTF-8 characters; ^
// and $ see CRLF lines only under (?m).
TEST_P(DoRegExTest, ReplacesEveryMatch) {
  const TRegExCase& c = GetParam();
  std::string result, error;
  ASSERT_TRUE(TFilerDescCls::DoRegEx(c.Text, c.Pattern, c.Rep, result, &error)) << error;
  EXPECT_EQ(result, c.Expected) << c.Pattern << " -> " << c.Rep;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoRegExTest,
    testing::Values(
        TRegExCase{"<TD>a</TD><TD>b</TD>", "><", ">\r\n<", "<TD>a</TD>\r\n<TD>b</TD>"},
        TRegExCase{"价格：99元，运费10元", "(\\d+)元", "￥$1", "价格：￥99，运费￥10"},
        TRegExCase{"ab", "(a)(b)", "\\2\\1[$0]", "ba[ab]"},
        TRegExCase{"x", "x", "$$ \\$ \\\\ $ \\n \\", "$ $ \\ $ \\n \\"},
        TRegExCase{"abcdefghijk", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "$11|$12|$9", "k|a2|i"},
        TRegExCase{"ab", "(x)?(b)", "[$1$2$3]", "a[b]"}, TRegExCase{"abc", "", "-", "-a-b-c-"},
        TRegExCase{"a1b22", "\\d*", "#", "#a##b##"}, TRegExCase{"中文", "x*", "|", "|中|文|"},
        TRegExCase{"one\r\ntwo\r\n", "^\\w+$", "X", "one\r\ntwo\r\n"},
        TRegExCase{"one\r\ntwo", "(?m)^\\w+$", "X", "X\r\nX"},
        TRegExCase{"a\r\nb", "a.*b", "X", "a\r\nb"}, TRegExCase{"a\r\nb", "(?m)$", "|", "a|\r\nb|"},
        TRegExCase{"<p>Ab</p>", "ab", "X", "<p>Ab</p>"},
        TRegExCase{"\xff"
                   "ab\xfe",
                   "b", "B",
                   "\xff"
                   "aB\xfe"}));

TEST(DoRegEx, RefusesAResultPastItsLimit) {
  // An empty pattern puts the replacement between every two characters.
  const std::string text(20000, 'a'), rep(1000, 'b');
  std::string result = "kept", error;
  // Traced: 20000 characters leave 20001 gaps, so a 1000-byte replacement would make about 20 MB
  // and is refused; a one-byte one makes 20000 + 20001 = 40001 bytes.
  EXPECT_FALSE(TFilerDescCls::DoRegEx(text, "", rep, result, &error));
  EXPECT_NE(error.find("结果超过 16 MB"), std::string::npos) << error;
  EXPECT_EQ(result, "kept");
  ASSERT_TRUE(TFilerDescCls::DoRegEx(text, "", "b", result, &error)) << error;
  EXPECT_EQ(result.size(), 40001u);
}

// Traced: a.gif becomes b.png, which the second rule turns into c.jpg; an empty rule list copies
// the text.
TEST(DoRegExList, EachRuleWorksOnTheResultOfTheOneBefore) {
  TFilerDescCls rules;
  std::string result;
  ASSERT_TRUE(
      rules.DoRegExList("<img src='a.gif'>", {{"a\\.gif", "b.png"}, {"b\\.png", "c.jpg"}}, result));
  EXPECT_EQ(result, "<img src='c.jpg'>");
  ASSERT_TRUE(rules.DoRegExList("same", {}, result));
  EXPECT_EQ(result, "same");
}

// The unclosed bracket of the second pattern fails preparation, and the error quotes that pattern.
TEST(PrepareRegEx, ReportsTheFirstInvalidPattern) {
  TFilerDescCls rules;
  rules.MyRegExList() = {{"fine", ""}, {"[abc", ""}};
  std::string error;
  EXPECT_FALSE(rules.PrepareRegEx(&error));
  EXPECT_NE(error.find("[abc"), std::string::npos) << error;
  EXPECT_NE(error.find("missing terminating ]"), std::string::npos) << error;
}

TEST(PrepareRegEx, PreparedRulesServeManyThreadsAtOnce) {
  TFilerDescCls rules;
  rules.MyRegExList() = {{"(\\d+)元", "$1 yuan"}, {"yuan", "CNY"}};
  std::string error;
  ASSERT_TRUE(rules.PrepareRegEx(&error)) << error;
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "<TD>" + std::to_string(i) + "元</TD>";
  std::string expected;
  ASSERT_TRUE(rules.DoRegExList(text, rules.MyRegExList(), expected));
  // Finding 1999 CNY shows the second rule ran on the first rule's output through all 2000 cells.
  ASSERT_NE(expected.find("1999 CNY"), std::string::npos);

  std::vector<std::string> results(4);
  {
    // Four threads share one prepared rule set, each writing its own string; the jthreads join at
    // the end of the block, so the results are complete before they are compared.
    std::vector<std::jthread> workers;
    for (auto& r : results)
      workers.emplace_back([&] { rules.DoRegExList(text, rules.MyRegExList(), r); });
  }
  for (const auto& r : results) EXPECT_EQ(r, expected);
}
