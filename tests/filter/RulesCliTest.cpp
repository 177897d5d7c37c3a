/*
 * Drives the command-line tool through TCliRunner with its own home folder. rules commands change
 * Filer.dat in that home; bad arguments exit with 2 and leave the file unchanged. filter prints a
 * description after the saved rules and exits with 1 on a bad rule or an unreadable input. A
 * broken or deeply nested Filer.dat stops every reading command with exit 1.
 */
#include <gtest/gtest.h>

#include "core/TextCodec.h"
#include "filter/FilerDescCls.h"
#include "support/CliRunner.h"

using namespace vistrel;

namespace {

// vistrel-cli with fresh home and data folders; standard error is kept apart from the output.
struct TCli {
  test::TCliRunner runner;
  test::TTempDir work;
  // Members are set up in declaration order, so runner must stay declared before home, which binds
  // to its folder.
  const std::filesystem::path& home = runner.Home();
  std::string out, err;
  // Each run replaces out and err, so a caller must check them before the next Run.
  int Run(const std::string& args) {
    const int rc = runner.RunApart(args);
    out = runner.Out;
    err = runner.Err;
    return rc;
  }
  // The result of ReadData is ignored, so a broken file gives the defaults here.
  TFilerDescCls Rules() {
    TFilerDescCls rules;
    rules.ReadData((home / "Filer.dat").string());
    return rules;
  }
};

}  // namespace

// A fresh home shows the default word 395255. Afterwards the rate -12.5 is stored as -125000
// ten-thousandths, and the word gains foAdjustPrice and loses bit 0, foMapFiler. remove-desc-rule
// counts from one, so 2 drops the rule "a".
TEST(RulesCli, ChangesAreWrittenToFilerDat) {
  TCli cli;
  ASSERT_EQ(cli.Run("rules show"), 0) << cli.err;
  EXPECT_NE(cli.out.find("FilerOption=395255"), std::string::npos) << cli.out;

  ASSERT_EQ(cli.Run("rules set Nick '旗舰店'"), 0) << cli.err;
  ASSERT_EQ(cli.Run("rules set AdjustPriceRate -12.5"), 0) << cli.err;
  ASSERT_EQ(cli.Run("rules flag foAdjustPrice on"), 0) << cli.err;
  ASSERT_EQ(cli.Run("rules flag foMapFiler off"), 0) << cli.err;
  ASSERT_EQ(cli.Run("rules add-desc-rule '(\\d+)元' '$1 元'"), 0) << cli.err;
  ASSERT_EQ(cli.Run("rules add-desc-rule a b"), 0) << cli.err;
  ASSERT_EQ(cli.Run("rules add-title-rule '^\\s+' ''"), 0) << cli.err;
  ASSERT_EQ(cli.Run("rules remove-desc-rule 2"), 0) << cli.err;

  TFilerDescCls rules = cli.Rules();
  EXPECT_EQ(rules.Nick(), "旗舰店");
  EXPECT_EQ(rules.AdjustPriceRate.Units, -125000);
  EXPECT_EQ(rules.FilerOption().Word(), (395255u | (1u << foAdjustPrice)) & ~1u);
  EXPECT_EQ(rules.MyRegExList(), (std::vector<tMyRegEx>{{"(\\d+)元", "$1 元"}}));
  EXPECT_EQ(rules.RegExTitleKey, (std::vector<tMyRegEx>{{"^\\s+", ""}}));

  ASSERT_EQ(cli.Run("rules show --json"), 0);
  // show --json prints exactly ToJson followed by one newline.
  EXPECT_EQ(cli.out, rules.ToJson() + "\n");
}

struct TBadArgs {
  std::string Args;
  std::string Message;
};

void PrintTo(const TBadArgs& c, std::ostream* os) { *os << c.Args; }

class RulesCliUsageTest : public testing::TestWithParam<TBadArgs> {};

// The file already holds one rule before the bad command, so a byte-equal file proves the refused
// command wrote nothing; such refusals exit with 2.
TEST_P(RulesCliUsageTest, RefusesAndLeavesTheFile) {
  TCli cli;
  ASSERT_EQ(cli.Run("rules add-desc-rule keep me"), 0) << cli.err;
  const std::string before = test::ReadFile(cli.home / "Filer.dat");
  EXPECT_EQ(cli.Run(GetParam().Args), 2);
  EXPECT_NE(cli.err.find(GetParam().Message), std::string::npos) << cli.err;
  EXPECT_EQ(test::ReadFile(cli.home / "Filer.dat"), before);
}

// remove-desc-rule 2 fails because only one rule exists, and 0 is never a rule number. A pattern
// that does not compile is refused when added, and the error names it.
INSTANTIATE_TEST_SUITE_P(Cases, RulesCliUsageTest,
                         testing::Values(TBadArgs{"rules set ChgCount many", "not a whole number"},
                                         TBadArgs{"rules set AdjustPriceCount 1,5",
                                                  "not a decimal number"},
                                         TBadArgs{"rules set Colour red", "unknown rule value"},
                                         TBadArgs{"rules flag foNothing on", "unknown flag"},
                                         TBadArgs{"rules flag foMapFiler maybe", "maybe"},
                                         TBadArgs{"rules add-title-rule '(abc' x", "(abc"},
                                         TBadArgs{"rules remove-desc-rule 2", "no rule 2"},
                                         TBadArgs{"rules remove-title-rule 0", "no rule 0"}));

// With the saved flags, the rule turns 99元 into ￥99, the item link goes with its picture, the
// parsed paragraph comes out in lower case, and the suffix follows as written.
TEST(FilterCli, PrintsTheDescriptionAfterTheCurrentRules) {
  TCli cli;
  ASSERT_EQ(cli.Run("rules add-desc-rule '(\\d+)元' '￥$1'"), 0) << cli.err;
  ASSERT_EQ(cli.Run("rules flag foEndAddDesc on"), 0) << cli.err;
  ASSERT_EQ(cli.Run("rules set EndAddDesc '<P>包邮</P>'"), 0) << cli.err;
  // A saved page in the ANSI code page is read as well as UTF-8.
  test::WriteFile(cli.work / "desc.html",
                  Utf8ToAnsi("<P>特价99元<A href='http://item.taobao.com/item.htm?id=1'>"
                             "<IMG src='http://img.example.cn/1.jpg'></A></P>\r\n"));
  ASSERT_EQ(cli.Run("filter " + (cli.work / "desc.html").string()), 0) << cli.err;
  EXPECT_EQ(cli.out, "<p>特价￥99</p>\r\n<P>包邮</P>");
}

// A pattern that does not compile makes filter exit with 1, naming the pattern in the error and
// printing nothing. A missing input file also exits with 1.
TEST(FilterCli, BrokenRuleOrMissingFileFails) {
  TCli cli;
  TFilerDescCls rules;
  rules.InitData();
  rules.MyRegExList() = {{"[未闭合", ""}};
  ASSERT_TRUE(rules.SaveData((cli.home / "Filer.dat").string()));
  test::WriteFile(cli.work / "desc.html", "<P>正文</P>");
  EXPECT_EQ(cli.Run("filter " + (cli.work / "desc.html").string()), 1);
  EXPECT_NE(cli.err.find("[未闭合"), std::string::npos) << cli.err;
  EXPECT_EQ(cli.out, "");
  EXPECT_EQ(cli.Run("filter " + (cli.work / "none.html").string()), 1);
  EXPECT_NE(cli.err.find("cannot read"), std::string::npos) << cli.err;
}

// A Filer.dat that cannot be read is the owner's rules cut short, not a file to ignore: reading
// commands stop on it, and a change keeps a copy of it aside before writing.
TEST(RulesCli, BrokenFileStopsTheReadersAndIsCopiedAsideByAChange) {
  TCli cli;
  const std::filesystem::path file = cli.home / "Filer.dat";
  const std::string broken = R"({"Nick":"我的店","MyRegExList":[{"RegExStr":"a","Rep)";
  test::WriteFile(file, Utf8ToAnsi(broken));
  test::WriteFile(cli.work / "desc.html", "<P>正文</P>");
  for (const std::string& reader : {std::string("rules show"), std::string("rules show --json"),
                                    "filter " + (cli.work / "desc.html").string()}) {
    EXPECT_EQ(cli.Run(reader), 1) << reader;
    EXPECT_NE(cli.err.find(file.string()), std::string::npos) << reader << ": " << cli.err;
    EXPECT_NE(cli.err.find("被截断"), std::string::npos) << reader << ": " << cli.err;
    EXPECT_EQ(cli.out, "") << reader;
  }
  EXPECT_EQ(test::ReadFile(file), Utf8ToAnsi(broken));

  // A change still succeeds. It sets the broken file aside, names the copy in the error output and
  // writes the new nick, after which show works again.
  ASSERT_EQ(cli.Run("rules set Nick 新店"), 0) << cli.err;
  std::vector<std::filesystem::path> asides;
  for (const auto& e : std::filesystem::directory_iterator(cli.home))
    if (e.path().filename().string().rfind("Filer.dat.broken-", 0) == 0) asides.push_back(e.path());
  ASSERT_EQ(asides.size(), 1u);
  EXPECT_EQ(test::ReadFile(asides[0]), Utf8ToAnsi(broken));
  EXPECT_NE(cli.err.find(asides[0].string()), std::string::npos) << cli.err;
  EXPECT_EQ(cli.Rules().Nick(), "新店");
  ASSERT_EQ(cli.Run("rules show"), 0) << cli.err;
}

// A rule file from another tool that nests a million levels deep overflowed the stack
// of the recursive reader: `rules show` died with a segmentation fault. It is refused at the
// depth limit now, and left as it was.
TEST(RulesCli, ARuleFileNestedAMillionDeepIsRefusedNotACrash) {
  TCli cli;
  const std::filesystem::path file = cli.home / "Filer.dat";
  // A million opening and a million closing brackets: the refusal must exit with 1 and name the
  // file, show none of its values, and leave the file byte-equal.
  const std::string deep = std::string(R"({"Nick":"店","MyRegExList":)") +
                           std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}";
  test::WriteFile(file, deep);
  EXPECT_EQ(cli.Run("rules show"), 1) << cli.err;
  EXPECT_NE(cli.err.find(file.string()), std::string::npos) << cli.err;
  EXPECT_EQ(cli.out.find("Nick=店"), std::string::npos) << "nothing of it is taken for rules";
  EXPECT_EQ(test::ReadFile(file), deep);
}
