/*
 * Checks ParseJsonWithin, which parses JSON into a rapidjson document but refuses text nested
 * deeper or longer than a TJsonLimits allows. On refusal it writes a Chinese reason that names the
 * line and byte where parsing stopped. Each parameterised case feeds a generated shape or a
 * literal text through it. Accepted text must give the same document as a plain parse, and refused
 * text must leave the document null. A second test shows that rapidjson parse flags given as a
 * template argument still take effect.
 */
#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/JsonLimits.h"
#include "support/Shapes.h"

using namespace vistrel;
using test::JsonShape;
using test::TJsonShape;

namespace {

// Depth 64 and size 4u << 20 = 4194304 bytes; the expected messages below name both numbers, so
// changing either changes them.
constexpr TJsonLimits kSmall{64, 4u << 20};

std::string Compact(const rapidjson::Value& v) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  v.Accept(writer);
  return buffer.GetString();
}

struct TLimitCase {
  const char* Name;
  std::string Text;
  bool Accepted;
  const char* Says;  // a piece of the reason; empty when accepted
};

// Lets gtest print a case by its name rather than its text, which can run to megabytes.
void PrintTo(const TLimitCase& c, std::ostream* os) { *os << c.Name; }

class JsonLimitsTest : public ::testing::TestWithParam<TLimitCase> {};

TEST_P(JsonLimitsTest, AcceptsWithinTheLimitsAndSaysWhereItStopped) {
  rapidjson::Document doc;
  doc.Parse("[1]");  // a refusal leaves nothing of an earlier document
  std::string why;
  EXPECT_EQ(ParseJsonWithin(doc, GetParam().Text, kSmall, &why), GetParam().Accepted) << why;
  if (GetParam().Accepted) {
    EXPECT_TRUE(why.empty()) << why;
    rapidjson::Document plain;
    plain.Parse(GetParam().Text.data(), GetParam().Text.size());
    // Comparing compact writes shows that the limits change nothing about what an accepted text
    // parses to.
    EXPECT_EQ(Compact(doc), Compact(plain));
  } else {
    EXPECT_TRUE(doc.IsNull());
    EXPECT_NE(why.find(GetParam().Says), std::string::npos) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonLimitsTest,
    ::testing::Values(
        TLimitCase{"DepthAtTheLimit", JsonShape(TJsonShape::DeepArrays, 64), true, ""},
        TLimitCase{"ObjectsAtTheLimit", JsonShape(TJsonShape::DeepObjects, 64), true, ""},
        TLimitCase{"OneLevelTooDeep", JsonShape(TJsonShape::DeepArrays, 65), false,
                   "JSON 在第 1 行（第 64 字节）处嵌套超过 64 层"},
        TLimitCase{"AMillionLevels", JsonShape(TJsonShape::DeepArrays, 1'000'000), false,
                   "嵌套超过 64 层"},
        TLimitCase{"DeepObjects", JsonShape(TJsonShape::DeepObjects, 100'000), false,
                   "嵌套超过 64 层"},
        TLimitCase{"NeverClosed", JsonShape(TJsonShape::OpenArrays, 100'000), false,
                   "嵌套超过 64 层"},
        TLimitCase{"WideAndDeep", "{\"x\":\n" + JsonShape(TJsonShape::WideAndDeep, 1000) + "}",
                   false, "JSON 在第 2 行（第 1077 字节）处嵌套超过 64 层"},
        TLimitCase{"ManySiblings", JsonShape(TJsonShape::ManySiblings, 50'000), true, ""},
        TLimitCase{"ManyMembers", JsonShape(TJsonShape::ManyMembers, 50'000), true, ""},
        TLimitCase{"LongString", JsonShape(TJsonShape::LongString, 1'000'000), true, ""},
        TLimitCase{"PastTheSize", JsonShape(TJsonShape::LongString, 4u << 20), false,
                   "JSON 有 4194306 字节，超过 4 MB 的上限"},
        TLimitCase{"BrokenSaysWhereInChinese", "[1,\n2 3]", false,
                   "JSON 在第 2 行（第 6 字节）处有误：缺少逗号或“]”"},
        TLimitCase{"CutShort", "{\"a\":[1,2", false,
                   "JSON 在第 1 行（第 9 字节）处有误：内容在结尾处中断（可能被截断）"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The reader's flags still apply: numbers as their text, encodings checked.
TEST(JsonLimits, PassesTheReadersFlagsOn) {
  rapidjson::Document doc;
  // With numbers kept as strings, "2.50" keeps its trailing zero instead of becoming a double.
  ASSERT_TRUE(ParseJsonWithin<rapidjson::kParseNumbersAsStringsFlag>(doc, R"({"n":2.50})", kSmall));
  ASSERT_TRUE(doc["n"].IsString());
  EXPECT_STREQ(doc["n"].GetString(), "2.50");
  std::string why;
  EXPECT_FALSE(
      ParseJsonWithin<rapidjson::kParseValidateEncodingFlag>(doc, "[\"\xff\"]", kSmall, &why));
  EXPECT_NE(why.find("文字不是 UTF-8 编码"), std::string::npos) << why;
}

}  // namespace
