/*
 * Tests the watch-file parser. Each line holds key=value fields: shop, mode, tag and keyword.
 * Every line becomes one TWatchEntry, or one named problem. ParseLine checks a single line. Read
 * loads a whole file, keeps the good entries with their line numbers, and collects problem texts
 * prefixed with the path and line. Read's result separates a file that is missing from one that
 * cannot be read.
 */
#include <gtest/gtest.h>

#include "download/WatchFile.h"
#include "support/TempDir.h"

using namespace vistrel;

namespace {

struct TGoodLine {
  const char* line;
  TWatchEntry expected;  // Line unused
};

// Fields in any order, ';' or tabs between them, blanks around keys and values, a closing ';'.
const TGoodLine kGoodLines[] = {
    {"shop=甲店; mode=new", {0, "甲店", "", "", true, false}},
    {"  mode = refresh ;shop = 乙 店 ;", {0, "乙 店", "", "", false, true}},
    {"shop=丙\tmode=new+refresh\ttag=夏季\tkeyword=连衣裙 长款",
     {0, "丙", "连衣裙 长款", "夏季", true, true}},
    {"tag=t; mode=refresh+new; shop=x=y", {0, "x=y", "", "t", true, true}},
    {"mode=refresh; shop=丁; tag=秋季", {0, "丁", "", "秋季", false, true}},
};

}  // namespace

TEST(WatchFile, GoodLinesGiveTheirEntries) {
  for (const auto& c : kGoodLines) {
    TWatchEntry entry;
    std::string why;
    ASSERT_TRUE(TWatchFile::ParseLine(c.line, entry, why)) << c.line << ": " << why;
    EXPECT_EQ(entry.Nick, c.expected.Nick) << c.line;
    EXPECT_EQ(entry.Keyword, c.expected.Keyword) << c.line;
    EXPECT_EQ(entry.Tag, c.expected.Tag) << c.line;
    EXPECT_EQ(entry.OnlyNew, c.expected.OnlyNew) << c.line;
    EXPECT_EQ(entry.Refresh, c.expected.Refresh) << c.line;
  }
}

// Every bad line is named, the good ones keep their line numbers; comments and blank lines are
// skipped, a byte-order mark and Windows line ends are taken in stride.
TEST(WatchFile, AFileIsReadWholeWithEveryBadLineNamed) {
  test::TTempDir dir;
  const auto file = dir / "watch.conf";
  test::WriteFile(file,
                  "\xEF\xBB\xBF# 每 6 小时\r\n"
                  "shop=甲店; mode=new\r\n"
                  "\n"
                  "   # shop=旧店; mode=new\n"
                  "shop=乙店; mode=sometimes\n"
                  "shop=丙店; mode=refresh; tag=夏季\n"
                  "mode=new\n");
  TWatchFile watch;
  // A file with bad lines still counts as read. The bad lines go to Problems, not to Error.
  ASSERT_EQ(watch.Read(file), TWatchFile::TRead::Read) << watch.Error;
  ASSERT_EQ(watch.Entries.size(), 2u);
  EXPECT_EQ(watch.Entries[0].Line, 2);
  EXPECT_EQ(watch.Entries[0].Nick, "甲店");
  EXPECT_EQ(watch.Entries[1].Line, 6);
  EXPECT_EQ(watch.Entries[1].Tag, "夏季");
  // The two problems are a mode value that is not allowed, and a line with no shop field.
  ASSERT_EQ(watch.Problems.size(), 2u);
  EXPECT_EQ(
      watch.Problems[0],
      file.string() + " 第 5 行：mode 的值 “sometimes” 不对，应为 new、refresh 或 new+refresh");
  EXPECT_EQ(watch.Problems[1], file.string() + " 第 7 行：缺少 shop（店铺帐号）");
}

TEST(WatchFile, MissingAndUnreadableFilesAreToldApart) {
  test::TTempDir dir;
  TWatchFile watch;
  EXPECT_EQ(watch.Read(dir / "watch.conf"), TWatchFile::TRead::Missing);
  // A directory at the path exists but cannot be read as a file, which is unlike a path with
  // nothing there.
  EXPECT_EQ(watch.Read(dir.Path()), TWatchFile::TRead::Unreadable);
  EXPECT_FALSE(watch.Error.empty());
  // One byte over kMaxBytes is refused as too large, even though every byte is a comment
  // character.
  test::WriteFile(dir / "big.conf", std::string(TWatchFile::kMaxBytes + 1, '#'));
  EXPECT_EQ(watch.Read(dir / "big.conf"), TWatchFile::TRead::Unreadable);
  EXPECT_NE(watch.Error.find("太大"), std::string::npos) << watch.Error;
}
