/*
 * Runs the command-line program through test::TCliRunner, which gives each test its own home and
 * data folder, and checks exit statuses, printed text and which files are created or left
 * byte-for-byte unchanged. The cases expect 0 for success, 1 for a refused or failed run and 2 for
 * a usage error. HelpTree walks every command's --help output breadth-first, and ReadHelp parses
 * each one. Two tests then check the hand-written bash completion and the manual page against that
 * tree. Compaction is tested by leaving free pages in the store with test::LeaveFreePages and
 * reading the program's report.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>
#include <set>
#include <sstream>

#include "support/CliRunner.h"
#include "support/FreePages.h"

using namespace vistrel;

TEST(Cli, SettingsOnANewDataFolder) {
  test::TCliRunner cli;
  ASSERT_EQ(cli.Run("settings list"), 0) << cli.Out;
  EXPECT_NE(cli.Out.find("AprUmjQumSzpUnh=7"), std::string::npos) << cli.Out;
  EXPECT_NE(cli.Out.find("MabXyAssKnsJteNarmh=87"), std::string::npos);
  EXPECT_NE(cli.Out.find("ReGetDescDiff=7"), std::string::npos);
  // The default picture folder sits under the home folder, so the expected line is built from
  // cli.Home().
  EXPECT_NE(cli.Out.find("ImageItemPath=" + cli.Home().string() + "/宝贝图片/"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(cli.Data() / "Data.db"));
  EXPECT_TRUE(std::filesystem::exists(cli.Home() / "vistrel.conf"));

  // The quotes pass ' 12 ' to the program as a single argument, and the get that follows expects
  // "12", so surrounding spaces are trimmed before the value is stored.
  ASSERT_EQ(cli.Run("settings set ReGetDescDiff ' 12 '"), 0) << cli.Out;
  ASSERT_EQ(cli.Run("settings get ReGetDescDiff"), 0);
  EXPECT_EQ(cli.Out, "12\n");
  ASSERT_EQ(cli.Run("settings list"), 0);
  EXPECT_NE(cli.Out.find("ReGetDescDiff=12"), std::string::npos);
}

TEST(Cli, ExitStatuses) {
  test::TCliRunner cli;
  EXPECT_EQ(cli.Run("version"), 0);
  EXPECT_NE(cli.Out.find("vistrel "), std::string::npos);
  EXPECT_EQ(cli.Run("no-such-command"), 2);
  EXPECT_EQ(cli.Run("settings get"), 2);
  // An empty command line is a usage error, like a missing argument.
  EXPECT_EQ(cli.Run(""), 2);
}

TEST(Cli, BrokenDatabaseIsReportedAndKept) {
  test::TCliRunner cli;
  const std::string garbage = "this is not a database file, but it is long enough to look like one";
  test::WriteFile(cli.Data() / "Data.db", garbage);
  EXPECT_EQ(cli.Run("settings list"), 1);
  EXPECT_NE(cli.Out.find("连接数据库失败！"), std::string::npos) << cli.Out;
  // The file's bytes are compared after the failed run, so a store that cannot be opened is
  // neither rewritten nor replaced.
  EXPECT_EQ(test::ReadFile(cli.Data() / "Data.db"), garbage);
}

// Another program's database: refused unless --yes says to add our tables to it.
TEST(Cli, AnotherProgramsDatabaseIsChangedOnlyWithYes) {
  test::TCliRunner cli;
  {
    // The inner scope closes this connection before the program opens the same file.
    SQLite::Database other((cli.Data() / "Data.db").string(),
                           SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec("create table customers(id integer)");
  }
  // Comparing the whole file taken before the refused run shows that nothing was written, not even
  // the program's own tables.
  const std::string before = test::ReadFile(cli.Data() / "Data.db");
  EXPECT_EQ(cli.Run("settings list"), 1);
  EXPECT_TRUE(cli.Has("不是本程序的数据库")) << cli.Out;
  EXPECT_EQ(test::ReadFile(cli.Data() / "Data.db"), before);
  EXPECT_EQ(cli.Run("--yes settings list"), 0) << cli.Out;
  SQLite::Database after((cli.Data() / "Data.db").string());
  EXPECT_TRUE(after.tableExists("tSetSys"));
  // After --yes both tables exist, so the program's tables are added beside the foreign one rather
  // than replacing it.
  EXPECT_TRUE(after.tableExists("customers"));
}

class CliBrokenConfTest : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

// Stored secrets can only be read with the DesKey they were written with, so a damaged file
// stops every command and stays as it is.
TEST_P(CliBrokenConfTest, StopsNamingTheFileAndTheLineAndKeepsIt) {
  test::TCliRunner cli;
  // Each parameter pairs a configuration text with the phrase the output must use to name its
  // faulty line.
  const auto& [conf, line] = GetParam();
  test::WriteFile(cli.Home() / "vistrel.conf", conf);
  EXPECT_EQ(cli.Run("settings list"), 1);
  EXPECT_TRUE(cli.Has((cli.Home() / "vistrel.conf").string())) << cli.Out;
  EXPECT_TRUE(cli.Has(line)) << cli.Out;
  EXPECT_EQ(test::ReadFile(cli.Home() / "vistrel.conf"), conf);
  // The configuration is rejected before any store is created, so no Data.db appears.
  EXPECT_FALSE(std::filesystem::exists(cli.Data() / "Data.db"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBrokenConfTest,
    ::testing::Values(std::pair{std::string("ApiUrl=http://h/r\nDesKey=0123456789ABCD\n"),
                                std::string("第 2 行的 DesKey")},
                      std::pair{std::string("DesKey=0123456789ABCDEF\n\x7f\x02 garbage\n"),
                                std::string("第 2 行")}));

TEST(Cli, VersionOptionSaysWhatTheVersionCommandSays) {
  test::TCliRunner cli;
  ASSERT_EQ(cli.Run("version"), 0);
  const std::string version = cli.Out;
  EXPECT_EQ(cli.Run("--version"), 0);
  EXPECT_EQ(cli.Out, version);
}

namespace {

// What the installed bash completion offers for the words typed so far (the last one is being
// completed).
std::set<std::string> Completions(const std::string& words) {
  const std::string script =
      std::string(VISTREL_SOURCE_DIR) + "/resources/completion/vistrel-cli.bash";
  std::string out;
  // COMP_CWORD points at the last word, so that word is the one completed. The output lines go
  // into a set, so their order and any duplicates do not matter.
  test::RunCommand("bash -c 'source " + script + "; COMP_WORDS=(vistrel-cli " + words +
                       "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vistrel_cli; "
                       "printf \"%s\\n\" \"${COMPREPLY[@]}\"'",
                   &out);
  std::set<std::string> result;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) result.insert(line);
  return result;
}

// The sub-commands and long options a --help text lists.
void ReadHelp(const std::string& help, std::vector<std::string>& commands,
              std::set<std::string>& options) {
  std::istringstream lines(help);
  bool inCommands = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Subcommands:", 0) == 0) {
      inCommands = true;
      continue;
    }
    std::istringstream words(line);
    std::string first;
    words >> first;
    // A blank or unindented line ends the sub-command list that a "Subcommands:" heading started.
    if (first.empty() || line[0] != ' ') {
      inCommands = false;
      continue;
    }
    if (inCommands) {
      commands.push_back(first);
    } else if (first[0] == '-') {
      std::istringstream names(first);
      for (std::string name; std::getline(names, name, ',');)
        if (name.rfind("--", 0) == 0) options.insert(name);
    }
  }
}

}  // namespace

namespace {

// What one command's --help lists: its path ("" for the program, "keys", "keys add"), its
// sub-commands and its long options.
struct THelpNode {
  std::string Path;
  std::vector<std::string> Commands;
  std::set<std::string> Options;
};

// Every command's help, the program's first, each command before its sub-commands.
std::vector<THelpNode> HelpTree(test::TCliRunner& cli) {
  std::vector<THelpNode> nodes{{""}};
  // An index is used instead of an iterator because push_back grows the vector while the loop
  // reads it.
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::string path = nodes[i].Path;
    // EXPECT rather than ASSERT, so one failing help text does not stop the rest of the walk.
    EXPECT_EQ(cli.Run(path.empty() ? "--help" : path + " --help"), 0) << path;
    ReadHelp(cli.Out, nodes[i].Commands, nodes[i].Options);
    // The command list is copied because push_back may reallocate nodes and invalidate nodes[i]
    // while it is being iterated.
    for (const auto& sub : std::vector<std::string>(nodes[i].Commands))
      nodes.push_back({path.empty() ? sub : path + " " + sub});
  }
  return nodes;
}

std::string ManPage(const char* page) {
  std::ifstream in(std::string(VISTREL_SOURCE_DIR) + "/resources/man/" + page);
  // A missing page reads as an empty string, which the manual test rejects.
  return {std::istreambuf_iterator<char>(in), {}};
}

// roff writes a minus as "\-".
std::string InRoff(const std::string& word) {
  std::string out;
  // For example, "--when-worth-it" becomes "\-\-when\-worth\-it".
  for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

}  // namespace

// The completion is written by hand; this keeps it in step with the commands and options the
// program has.
TEST(Cli, BashCompletionOffersEveryCommandAndOption) {
  test::TCliRunner cli;
  const std::vector<THelpNode> tree = HelpTree(cli);
  // Requires at least ten top-level commands, so a help text that fails to parse cannot yield an
  // empty tree that passes every check.
  ASSERT_GE(tree.front().Commands.size(), 10u);
  for (const THelpNode& node : tree) {
    const std::string typed = node.Path.empty() ? "" : node.Path + " ";
    // A trailing "--" asks for the options at that command's path; the quoted empty word at 193
    // asks for every sub-command.
    const auto offeredOptions = Completions(typed + "--");
    for (const auto& o : node.Options) EXPECT_TRUE(offeredOptions.count(o)) << typed << o;
    const auto offeredCommands = Completions(typed + "\"\"");
    for (const auto& c : node.Commands) EXPECT_TRUE(offeredCommands.count(c)) << typed << c;
  }
}

// So is the manual page: every command and every long option is named in it.
TEST(Cli, ManualPageNamesEveryCommandAndOption) {
  test::TCliRunner cli;
  const std::string page = ManPage("vistrel-cli.1");
  ASSERT_FALSE(page.empty());
  for (const THelpNode& node : HelpTree(cli)) {
    for (const auto& c : node.Commands)
      EXPECT_NE(page.find(InRoff(c)), std::string::npos) << node.Path << " " << c;
    for (const auto& o : node.Options) {
      // --help is not required to appear in the manual page.
      if (o == "--help") continue;
      EXPECT_NE(page.find(InRoff(o)), std::string::npos) << node.Path << " " << o;
    }
  }
}

TEST(Cli, CompactRunsOnRequestAndWhenWorthItOnlyThen) {
  test::TCliRunner cli;
  ASSERT_EQ(cli.Run("settings set kept value"), 0) << cli.Out;
  const auto file = cli.Data() / "Data.db";
  // A new store is not worth compacting, so only the "not needed" message appears.
  ASSERT_EQ(cli.Run("compact --when-worth-it"), 0) << cli.Out;
  EXPECT_TRUE(cli.Has("不需要压缩")) << cli.Out;
  EXPECT_FALSE(cli.Has("压缩数据库完成")) << cli.Out;

  // 200 free pages make compaction worthwhile, so --when-worth-it now compacts.
  test::LeaveFreePages(file, 200);
  ASSERT_EQ(cli.Run("compact --when-worth-it"), 0) << cli.Out;
  EXPECT_TRUE(cli.Has("压缩数据库完成")) << cli.Out;
  ASSERT_EQ(cli.Run("compact"), 0) << cli.Out;
  // After an unconditional compact the report shows zero free pages.
  EXPECT_TRUE(cli.Has("空闲页 0 / ")) << cli.Out;
  EXPECT_TRUE(cli.Has("压缩数据库完成")) << cli.Out;
  ASSERT_EQ(cli.Run("settings get kept"), 0);
  EXPECT_EQ(cli.Out, "value\n");
}
