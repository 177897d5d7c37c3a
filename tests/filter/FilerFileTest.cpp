/*
 * Tests reading and saving Filer.dat, the rule object's JSON file, stored in the ANSI code page.
 * The cases cover defaults from a missing or unreadable file, an error that names the file and the
 * reason, a copy set aside before a broken file is overwritten, round trips of every member, and
 * how loosely each kind of member is read. ReadText and ExpectOnlyDefaults are shared helpers;
 * parameter tables cover broken files, the flag object and the scalar members.
 */
#include <gtest/gtest.h>

#include "core/TextCodec.h"
#include "filter/FilerDescCls.h"
#include "support/TempDir.h"

using namespace vistrel;

namespace {

// The exact bytes SaveData writes for the defaults: members in a fixed order, no spaces, and every
// flag named. The broken-file tests cut it after 200 and 120 bytes to get truncated input.
constexpr const char* kDefaultFile =
    R"({"Nick":"","AdjustPriceType":0,"AdjustPriceCount":0,"AdjustPriceRate":0,"ChgCount":0,)"
    R"("BeginTitleAdd":"","EndTitleAdd":"","BeginAddDesc":"","EndAddDesc":"","MyItemList":[],)"
    R"("MyRegExList":[],"RegExTitleKey":[],"FilerOption":{"foMapFiler":true,)"
    R"("foFuwuServerFiler":true,"foDelWangWang":true,"foChgWangWang":false,)"
    R"("foDelItemLink":true,"foDelItemLinkOnly":true,"foLoadItemImg":true,)"
    R"("foLoadPropImg":true,"foLoadDecsImag":true,"foRegExList":true,"foDelNoFindImg":true,)"
    R"("foAdjustPrice":false,"foChgCount":false,"foBeginTitleAdd":false,"foEndTitleAdd":false,)"
    R"("foRegExTitleKey":false,"foBeginAddDesc":false,"foOnlyExpTbPic":true,"foAutoZipPic":true,)"
    R"("foEndAddDesc":false}})";

// Reads `content` (UTF-8 here, stored in the ANSI code page) as Filer.dat into a fresh object.
TFilerDescCls ReadText(const std::string& content) {
  test::TTempDir dir;
  test::WriteFile(dir / "Filer.dat", Utf8ToAnsi(content));
  TFilerDescCls rules;
  // ReadData answers true for any file it can parse, so the lenient cases below still pass this
  // check.
  EXPECT_TRUE(rules.ReadData((dir / "Filer.dat").string()));
  return rules;
}

// The state after a missing or broken file. 395255 is 0x607F7, the word of
// tFilerOptions::Default(), so a failed read still leaves the default flags rather than none.
void ExpectOnlyDefaults(const TFilerDescCls& rules) {
  EXPECT_EQ(rules.FilerOption().Word(), 395255u);
  EXPECT_EQ(rules.Nick(), "");
  EXPECT_EQ(rules.AdjustPriceCount.Units, 0);
  EXPECT_EQ(rules.ChgCount, 0);
  EXPECT_TRUE(rules.MyRegExList().empty());
  EXPECT_TRUE(rules.RegExTitleKey.empty());
  EXPECT_TRUE(rules.MyItemList().empty());
}

}  // namespace

// Only reading a file, even a missing one, brings in the default flags; construction alone sets
// none.
TEST(FilerFile, FreshObjectHasNoFlags) {
  EXPECT_TRUE(TFilerDescCls().FilerOption().Empty());
  EXPECT_EQ(tFilerOptions::Default().Word(), 0x607F7u);
}

// A missing file is not an error: ReadData answers true with the defaults. Saving writes every
// member, not only changed ones, and the result is byte-equal to kDefaultFile.
TEST(FilerFile, NoFileGivesDefaultsAndSavingWritesEveryMember) {
  test::TTempDir dir;
  TFilerDescCls rules;
  ASSERT_TRUE(rules.ReadData((dir / "Filer.dat").string()));
  ExpectOnlyDefaults(rules);
  ASSERT_TRUE(rules.SaveData((dir / "Filer.dat").string()));
  EXPECT_EQ(test::ReadFile(dir / "Filer.dat"), kDefaultFile);
}

struct BrokenFileCase {
  std::string content;
  std::string reason;  // a part of the message that says what is wrong
};

class BrokenFileTest : public testing::TestWithParam<BrokenFileCase> {};

// A file that is there but cannot be read gives the default rules too, but says so, with the
// file and the reason: the caller must not let them pass for the owner's rules.
TEST_P(BrokenFileTest, GivesTheDefaultsAndSaysWhy) {
  test::TTempDir dir;
  const std::string file = (dir / "Filer.dat").string();
  test::WriteFile(file, Utf8ToAnsi(GetParam().content));
  TFilerDescCls rules;
  std::string error;
  EXPECT_FALSE(rules.ReadData(file, &error));
  ExpectOnlyDefaults(rules);
  EXPECT_NE(error.find(file), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  // Reading never rewrites the file it could not parse.
  EXPECT_EQ(test::ReadFile(file), Utf8ToAnsi(GetParam().content));
}

// One case for each kind of damage: an empty file, a JSON value that is not an object (array,
// string or null), an object cut short, a bad escape, text after the object, and a trailing comma.
// Each reason is matched as a substring of the error.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFileTest,
    testing::Values(BrokenFileCase{"", "文件是空的"}, BrokenFileCase{"[]", "不是一个 JSON 对象"},
                    BrokenFileCase{"\"Nick\"", "不是一个 JSON 对象"},
                    BrokenFileCase{"null", "不是一个 JSON 对象"},
                    BrokenFileCase{"{\"Nick\":\"abc\"", "被截断"},
                    BrokenFileCase{std::string(kDefaultFile).substr(0, 200), "被截断"},
                    BrokenFileCase{"{\"Nick\":\"a\\qb\"}", "不正确的转义"},
                    BrokenFileCase{"{\"Nick\":\"x\"} trailing", "多余的字符"},
                    BrokenFileCase{"{\"Nick\":\"x\",}", "缺少名称或冒号"}));

// Saving over a file that fails to parse first copies it beside the original under the
// Filer.dat.broken- prefix, reports that copy's path through the third argument, and then writes
// the new rules.
TEST(FilerFile, ABrokenFileIsCopiedAsideBeforeItIsOverwritten) {
  test::TTempDir dir;
  const std::string file = (dir / "Filer.dat").string();
  const std::string broken = std::string(kDefaultFile).substr(0, 120);
  test::WriteFile(file, broken);
  auto asides = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().filename().string().rfind("Filer.dat.broken-", 0) == 0)
        names.push_back(e.path().string());
    return names;
  };

  TFilerDescCls rules;
  EXPECT_FALSE(rules.ReadData(file));
  rules.SetNick("新");
  std::string error, aside;
  ASSERT_TRUE(rules.SaveData(file, &error, &aside)) << error;
  ASSERT_EQ(asides(), std::vector<std::string>{aside});
  EXPECT_EQ(test::ReadFile(aside), broken);
  TFilerDescCls back;
  EXPECT_TRUE(back.ReadData(file));
  EXPECT_EQ(back.Nick(), "新");

  // A readable file is replaced without a copy; a second broken one gets a copy of its own.
  aside.clear();
  // aside is cleared first so that the first save's path cannot pass for a new copy.
  ASSERT_TRUE(rules.SaveData(file, &error, &aside)) << error;
  EXPECT_EQ(aside, "");
  // SaveData judges the file on disk at save time, not the object's last read: the object read
  // fine last, yet a file reduced to "{" still gets a second copy of its own.
  test::WriteFile(file, "{");
  ASSERT_TRUE(rules.SaveData(file, &error, &aside)) << error;
  EXPECT_EQ(asides().size(), 2u);
  EXPECT_EQ(test::ReadFile(aside), "{");
}

// Every member gets a non-default value, including quotes, CR, LF, tab, backslashes and dollar
// signs in strings, a negative currency and an empty replacement. All of it is read back into a
// fresh object, and the lists must keep their order.
TEST(FilerFile, SaveAndReadGiveEqualValuesInOrder) {
  test::TTempDir dir;
  const std::string file = (dir / "Filer.dat").string();
  TFilerDescCls saved;
  saved.SetNick("小店客服");
  saved.SetFilerOption(tFilerOptions{foChgWangWang, foAdjustPrice, foEndAddDesc});
  saved.AdjustPriceType = 1;
  // TCurrency counts ten-thousandths, so -25000 units is -2.5.
  saved.AdjustPriceCount = TCurrency{-25000};
  saved.AdjustPriceRate = TCurrency{1234};
  saved.ChgCount = 99;
  saved.BeginTitleAdd = "【包邮】";
  saved.EndTitleAdd = " \"正品\"";
  saved.BeginAddDesc = "<P align='center'>\r\n\t欢迎光临</P>";
  saved.EndAddDesc = "<IMG src=\"http://img.example.cn/end.jpg\">";
  saved.MyItemList() = {{"http://img.example.cn/a.jpg", "101"},
                        {"http://img.example.cn/b.jpg", "7"}};
  saved.MyRegExList() = {{R"(<a\s+href="[^"]*">)", ""}, {R"(\d+元)", "$0\\$"}, {"旧", "新"}};
  saved.RegExTitleKey = {{"2023", "2024"}, {"^\\s+", ""}};
  ASSERT_TRUE(saved.SaveData(file));

  // The file is GBK text, not UTF-8.
  const std::string bytes = test::ReadFile(dir / "Filer.dat");
  EXPECT_NE(bytes.find(Utf8ToAnsi("小店客服")), std::string::npos);
  EXPECT_EQ(bytes.find("小店客服"), std::string::npos);

  TFilerDescCls read;
  ASSERT_TRUE(read.ReadData(file));
  EXPECT_EQ(read.Nick(), saved.Nick());
  EXPECT_EQ(read.FilerOption(), saved.FilerOption());
  EXPECT_EQ(read.AdjustPriceType, 1);
  EXPECT_EQ(read.AdjustPriceCount, saved.AdjustPriceCount);
  EXPECT_EQ(read.AdjustPriceRate, saved.AdjustPriceRate);
  EXPECT_EQ(read.ChgCount, 99);
  EXPECT_EQ(read.BeginTitleAdd, saved.BeginTitleAdd);
  EXPECT_EQ(read.EndTitleAdd, saved.EndTitleAdd);
  EXPECT_EQ(read.BeginAddDesc, saved.BeginAddDesc);
  EXPECT_EQ(read.EndAddDesc, saved.EndAddDesc);
  EXPECT_EQ(read.MyItemList(), saved.MyItemList());
  EXPECT_EQ(read.MyRegExList(), saved.MyRegExList());
  EXPECT_EQ(read.RegExTitleKey, saved.RegExTitleKey);
  // Comparing ToJson as well catches any member the separate checks above leave out.
  EXPECT_EQ(read.ToJson(), saved.ToJson());
}

// ReadData appends the file's list entries after those the object already holds instead of
// replacing them. The constructor's third argument fills MyRegExList, so its rule comes first.
TEST(FilerFile, ReadingAppendsToTheLists) {
  test::TTempDir dir;
  TFilerDescCls saved;
  saved.MyRegExList() = {{"b", "c"}};
  ASSERT_TRUE(saved.SaveData((dir / "Filer.dat").string()));
  TFilerDescCls read({}, {}, {{"a", "b"}});
  read.ReadData((dir / "Filer.dat").string());
  EXPECT_EQ(read.MyRegExList(), (std::vector<tMyRegEx>{{"a", "b"}, {"b", "c"}}));
}

struct TFlagCase {
  std::string Json;
  uint32_t Word;
};

void PrintTo(const TFlagCase& c, std::ostream* os) { *os << c.Json; }

class FilerOptionTest : public testing::TestWithParam<TFlagCase> {};

// Only a JSON true under the exactly spelled flag name sets that flag's bit.
TEST_P(FilerOptionTest, OnlyLiteralTrueSetsAFlag) {
  EXPECT_EQ(ReadText(GetParam().Json).FilerOption().Word(), GetParam().Word) << GetParam().Json;
}

// These cases show foAdjustPrice is bit 11 and foEndAddDesc bit 19. Strings, numbers, null,
// unknown names and differently cased names set nothing. A readable file with no FilerOption also
// leaves zero, not the defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilerOptionTest,
    testing::Values(TFlagCase{R"({"FilerOption":{"foAdjustPrice":true}})", 1u << 11},
                    TFlagCase{R"({"FilerOption":{}})", 0},
                    TFlagCase{R"({"FilerOption":{"foMapFiler":"true","foChgCount":1,)"
                              R"("foAutoZipPic":null,"foEndAddDesc":true,"foMore":true}})",
                              1u << 19},
                    TFlagCase{R"({"FilerOption":{"FOMAPFILER":true,"foMapFiler":false}})", 0},
                    // Not an object: the flags stay as they were (none in a fresh object).
                    TFlagCase{R"({"FilerOption":[true]})", 0}, TFlagCase{R"({})", 0}));

struct TScalarCase {
  std::string Json;
  int64_t PriceCount;  // AdjustPriceCount in ten-thousandths
  int ChgCount;
  std::string Nick;
};

void PrintTo(const TScalarCase& c, std::ostream* os) { *os << c.Json; }

class ScalarMemberTest : public testing::TestWithParam<TScalarCase> {};

// Numbers and numeric strings are both taken; any other value leaves zero or empty.
TEST_P(ScalarMemberTest, ReadsTheValueTextOrZero) {
  TFilerDescCls rules = ReadText(GetParam().Json);
  EXPECT_EQ(rules.AdjustPriceCount.Units, GetParam().PriceCount) << GetParam().Json;
  EXPECT_EQ(rules.ChgCount, GetParam().ChgCount) << GetParam().Json;
  EXPECT_EQ(rules.Nick(), GetParam().Nick) << GetParam().Json;
}

// 2.5 becomes 25000 units, the string "-0.1234" gives -1234, and "7" gives 7. A Nick of 42 becomes
// the text "42", but true gives empty. A ChgCount of 1.5 is not whole and gives 0. Arrays, objects
// and null give zero. With a duplicate key, the first value, 2.5, wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScalarMemberTest,
    testing::Values(
        TScalarCase{R"({"AdjustPriceCount":2.5,"ChgCount":12,"Nick":"abc"})", 25000, 12, "abc"},
        TScalarCase{R"({"AdjustPriceCount":"-0.1234","ChgCount":"7","Nick":42})", -1234, 7, "42"},
        TScalarCase{R"({"AdjustPriceCount":"abc","ChgCount":1.5,"Nick":true})", 0, 0, ""},
        TScalarCase{R"({"AdjustPriceCount":[1],"ChgCount":{},"Nick":null})", 0, 0, ""},
        TScalarCase{R"({"AdjustPriceCount":2.5,"AdjustPriceCount":9})", 25000, 0, ""}));

// An entry counts only when it is an object holding both members, and an empty replacement is
// kept. A RegExTitleKey given as a single object rather than an array yields nothing. A numeric
// ItemId is stored as the text "123".
TEST(FilerFile, RuleEntriesWithoutBothMembersAreSkipped) {
  TFilerDescCls rules =
      ReadText(R"({"MyRegExList":[{"RegExStr":"a"},"b",{"RegExStr":"c","RepStr":"d"},)"
               R"({"RepStr":"e"},{"RegExStr":"f","RepStr":""}],)"
               R"("RegExTitleKey":{"RegExStr":"x","RepStr":"y"},)"
               R"("MyItemList":[{"PicUrl":"p.jpg","ItemId":123},{"PicUrl":"q.jpg"}]})");
  EXPECT_EQ(rules.MyRegExList(), (std::vector<tMyRegEx>{{"c", "d"}, {"f", ""}}));
  EXPECT_TRUE(rules.RegExTitleKey.empty());
  EXPECT_EQ(rules.MyItemList(), (std::vector<tMyItem>{{"p.jpg", "123"}}));
}

// Raw CR, LF and tab bytes inside strings, which strict JSON refuses, are kept as they are.
// Escaped quotes and backslashes are still decoded, and the members after them are read normally.
TEST(FilerFile, RawControlCharactersInsideStringsAreTakenAsTheyStand) {
  TFilerDescCls rules = ReadText(
      "{\"BeginAddDesc\":\"<P>\r\n\t\xe6\xac\xa2\xe8\xbf\x8e\\\"</P>\",\r\n"
      "\"EndAddDesc\":\"a\\\\\nb\",\"FilerOption\":{\"foBeginAddDesc\":true}}");
  EXPECT_EQ(rules.BeginAddDesc, "<P>\r\n\t欢迎\"</P>");
  EXPECT_EQ(rules.EndAddDesc, "a\\\nb");
  EXPECT_EQ(rules.FilerOption(), tFilerOptions{foBeginAddDesc});
}

TEST(FilerFile, TextOutsideTheCodePageSurvivesAsEscapes) {
  test::TTempDir dir;
  TFilerDescCls saved;
  saved.MyRegExList() = {{"한국어", "😀 €"}};
  saved.BeginTitleAdd = "中文";
  ASSERT_TRUE(saved.SaveData((dir / "Filer.dat").string()));
  const std::string bytes = test::ReadFile(dir / "Filer.dat");
  EXPECT_NE(bytes.find("\\ud83d\\ude00"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find(Utf8ToAnsi("中文")), std::string::npos);

  TFilerDescCls read;
  read.ReadData((dir / "Filer.dat").string());
  EXPECT_EQ(read.MyRegExList(), saved.MyRegExList());
  EXPECT_EQ(read.BeginTitleAdd, "中文");
}

// SaveData answers false when the folder is missing or a directory stands where the file should
// be, and it leaves that directory's contents alone.
TEST(FilerFile, UnwritableFileAnswersFalse) {
  test::TTempDir dir;
  EXPECT_FALSE(TFilerDescCls().SaveData((dir / "missing" / "Filer.dat").string()));
  // A folder in the file's place cannot be replaced by a file.
  std::filesystem::create_directory(dir / "Filer.dat");
  test::WriteFile(dir / "Filer.dat" / "keep", "x");
  EXPECT_FALSE(TFilerDescCls().SaveData((dir / "Filer.dat").string()));
  EXPECT_EQ(test::ReadFile(dir / "Filer.dat" / "keep"), "x");
}
