/*
 * Drives the command-line export through TCliRunner against a TExportStore, checking exit codes,
 * printed text and the files each command writes. Each test fills the store's tables by hand, runs
 * export commands into the store's Out folder and reads the files back with ReadExportLines. The
 * tests expect exit code 0 for a finished export, 1 for a refused start or an export with a
 * failure, and 2 for a command line the tool rejects.
 */
#include <gtest/gtest.h>

#include "ExportFixture.h"
#include "core/TextCodec.h"
#include "support/CliRunner.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

// vistrel-cli over the store of the test: its folder is both home and data folder.
class CliExportTest : public ::testing::Test {
 protected:
  // Answers the command's exit code; what it printed stays in Runner.Out, which the assertions
  // attach to their failure messages.
  int Cli(const std::string& args) { return Runner.Run(args); }
  std::string OutFile(const std::string& name) { return (Store.Out / name).string(); }
  // A tb5 file starts with three header lines, so the item count is the line count less three: six
  // lines give three items.
  size_t DataLines(const std::string& name) {
    return test::ReadExportLines(Store.Out / name).size() - 3;
  }

  test::TExportStore Store;
  // Members are built in declaration order, so Store and its database folder exist before Runner
  // takes that folder as both home and data folder.
  test::TCliRunner Runner{Store.Db.Dir.Path(), Store.Db.Dir.Path()};
};

}  // namespace

TEST_F(CliExportTest, ExportsTheChosenItemsWithTheirPictures) {
  for (const char* id : {"11", "12", "13"}) {
    // Items 11 and 12 get the tag "mine" and item 13 gets "other", so the "--tag mine" export
    // below has two rows.
    Store.AddItem(id, {{"ItemTag", std::string(id) == "13" ? "other" : "mine"}});
    // One main picture (type 0, position 0) with its file per item, which is where the three
    // copied pictures come from.
    Store.AddPicture(id, 0, 0);
  }
  ASSERT_EQ(Cli("export --format tb5 --out " + OutFile("all.csv") + " --all"), 0) << Runner.Out;
  EXPECT_EQ(DataLines("all.csv"), 3u);
  EXPECT_NE(Runner.Out.find("已导出 3/3"), std::string::npos) << Runner.Out;
  EXPECT_NE(Runner.Out.find("Export finished: 3 of 3 items"), std::string::npos) << Runner.Out;
  // The pictures go into a folder named after the export file without its ".csv".
  EXPECT_NE(Runner.Out.find("pictures copied:      3 into " + OutFile("all") + "/"),
            std::string::npos)
      << Runner.Out;

  ASSERT_EQ(Cli("export --format tb4 --out " + OutFile("tag.csv") + " --tag mine"), 0)
      << Runner.Out;
  // A tb4 file has one header line, so it holds one header line and the two "mine" items.
  EXPECT_EQ(test::ReadExportLines(Store.Out / "tag.csv").size(), 1u + 2u);

  // Item 13 is named twice and item 99 is unknown. The exit code is 1 because of the unknown item,
  // yet 13 is still exported once and counted as "1 of 1".
  ASSERT_EQ(Cli("export --format paipai --out " + OutFile("ids.csv") + " --ids 13 99 13"), 1)
      << Runner.Out;
  EXPECT_NE(Runner.Out.find("item 99 is not in the store"), std::string::npos) << Runner.Out;
  EXPECT_NE(Runner.Out.find("Export finished: 1 of 1 items"), std::string::npos) << Runner.Out;
  EXPECT_EQ(test::ReadExportLines(Store.Out / "ids.csv").size(), 1u + 1u);
}

TEST_F(CliExportTest, RefusedStartsGiveTheWindowsWarnings) {
  Store.AddItem("11");
  // A tag that no item has gives an empty choice, which is refused with the list warning.
  EXPECT_EQ(Cli("export --format tb5 --out " + OutFile("a.csv") + " --tag nothing"), 1);
  EXPECT_NE(Runner.Out.find("请先添加需要导出的宝贝列表！"), std::string::npos) << Runner.Out;
  // An output file that already exists is refused rather than overwritten.
  test::WriteFile(Store.Out / "b.csv", "old");
  EXPECT_EQ(Cli("export --format tb5 --out " + OutFile("b.csv") + " --all"), 1);
  EXPECT_NE(Runner.Out.find("导出文件已存在请重新设置！"), std::string::npos) << Runner.Out;
  EXPECT_EQ(Cli("export --format tb5 --out ' ' --all"), 1);
  EXPECT_NE(Runner.Out.find("请设置导出文件名！"), std::string::npos) << Runner.Out;
  // Exit code 2: a name without ".csv", an unknown format, no choice of items, and two choices at
  // once.
  EXPECT_EQ(Cli("export --format tb5 --out " + OutFile("c.txt") + " --all"), 2);
  EXPECT_EQ(Cli("export --format tb6 --out " + OutFile("c.csv") + " --all"), 2);
  EXPECT_EQ(Cli("export --format tb5 --out " + OutFile("c.csv")), 2);
  EXPECT_EQ(Cli("export --format tb5 --out " + OutFile("c.csv") + " --all --tag x"), 2);
  // No refused start may leave behind the picture folder of a.csv or the file c.csv.
  EXPECT_FALSE(fs::exists(Store.Out / "a"));
  EXPECT_FALSE(fs::exists(Store.Out / "c.csv"));
}

TEST_F(CliExportTest, LongChoiceIsFedInPortions) {
  // The 450 inserts run in one transaction, so the setup stays quick.
  Store.Db.Data->conData.Db().exec("BEGIN");
  for (int i = 0; i < 450; ++i) Store.AddItem(std::to_string(100000 + i));
  Store.Db.Data->conData.Db().exec("COMMIT");
  ASSERT_EQ(Cli("--quiet export --format tb5 --out " + OutFile("long.csv") + " --all"), 0)
      << Runner.Out;
  auto lines = test::ReadExportLines(Store.Out / "long.csv");
  // 450 items plus three header lines. The first and last rows keep store order, 100000 then
  // 100449, and each title is written in quotes.
  ASSERT_EQ(lines.size(), 453u);
  EXPECT_EQ(test::SplitTabs(lines[3])[0], "\"测试宝贝 100000\"");
  EXPECT_EQ(test::SplitTabs(lines[452])[0], "\"测试宝贝 100449\"");
}

TEST_F(CliExportTest, TargetFolderAndZipArePassedOn) {
  // The description shows one picture, and its downloaded file is recorded in tDescImg.
  Store.AddItem("11", {{"description", "<img src=\"http://img01.taobaocdn.com/a.jpg\">"}});
  Store.AddDescPicture("11", "http://img01.taobaocdn.com/a.jpg", "20240101a.jpg");
  // "--target-folder" names the folder on the uploading Windows machine that addresses must point
  // into; "--zip" also packs the package into win.zip.
  ASSERT_EQ(Cli("export --format tb5 --out " + OutFile("win.csv") +
                " --all --target-folder 'D:\\上传' --zip"),
            0)
      << Runner.Out;
  EXPECT_NE(Runner.Out.find("zip:                  " + OutFile("win.zip")), std::string::npos)
      << Runner.Out;
  EXPECT_TRUE(fs::is_regular_file(Store.Out / "win.zip"));
  const std::string desc = test::SplitTabs(test::ReadExportLines(Store.Out / "win.csv")[3])[20];
  // The picture address becomes a file URL, joined with backslashes, under the target folder and
  // the description-picture folder named after the file stem "win".
  EXPECT_EQ(desc, "<img src=\"file:///D:\\上传\\win_描述图片\\20240101a.jpg\">");

  // A target without a drive letter is rejected with code 2, and no export file is made.
  EXPECT_EQ(Cli("export --format tb5 --out " + OutFile("rel.csv") + " --all --target-folder 上传"),
            2);
  EXPECT_NE(Runner.Out.find("带盘符的 Windows 完整路径"), std::string::npos) << Runner.Out;
  EXPECT_FALSE(fs::exists(Store.Out / "rel.csv"));
}

TEST_F(CliExportTest, ABrokenRuleFileStopsTheExportAndStays) {
  Store.AddItem("11");
  // Filer.dat in the database folder is the rule file that the export reads.
  const fs::path rules = Store.Db.Dir / "Filer.dat";
  // JSON cut off inside a string, stored in the ANSI code page through Utf8ToAnsi.
  const std::string broken = Utf8ToAnsi(R"({"Nick":"我的店","MyRegExList":[{"RegExStr":"a")");
  test::WriteFile(rules, broken);
  EXPECT_EQ(Cli("export --format tb5 --out " + OutFile("a.csv") + " --all"), 1);
  // The message names the rule file and says that it is cut off.
  EXPECT_NE(Runner.Out.find(rules.string()), std::string::npos) << Runner.Out;
  EXPECT_NE(Runner.Out.find("被截断"), std::string::npos) << Runner.Out;
  EXPECT_FALSE(fs::exists(Store.Out / "a.csv"));
  EXPECT_FALSE(fs::exists(Store.Out / "a"));
  // The broken rule file is left byte for byte as it was.
  EXPECT_EQ(test::ReadFile(rules), broken);
}
