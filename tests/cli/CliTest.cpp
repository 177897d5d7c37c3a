#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support/CliRunner.h"
#include "support/FreePages.h"

using namespace vistrel;

TEST(Cli, SettingsOnANewDataFolder) {
  test::TCliRunner cli;
  ASSERT_EQ(cli.Run("settings list"), 0) << cli.Out;
  EXPECT_NE(cli.Out.find("AppKeyGetMaxErr=5"), std::string::npos) << cli.Out;
  EXPECT_NE(cli.Out.find("MaxReGetAppKeyCount=20"), std::string::npos);
  EXPECT_NE(cli.Out.find("ReGetDescDiff=7"), std::string::npos);
  EXPECT_NE(cli.Out.find("ImageItemPath=" + cli.Home().string() + "/宝贝图片/"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(cli.Data() / "Data.db"));
  EXPECT_TRUE(std::filesystem::exists(cli.Home() / "vistrel.conf"));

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
  EXPECT_EQ(cli.Run(""), 2);
}

TEST(Cli, BrokenDatabaseIsReportedAndKept) {
  test::TCliRunner cli;
  const std::string garbage = "this is not a database file, but it is long enough to look like one";
  test::WriteFile(cli.Data() / "Data.db", garbage);
  EXPECT_EQ(cli.Run("settings list"), 1);
  EXPECT_NE(cli.Out.find("连接数据库失败！"), std::string::npos) << cli.Out;
  EXPECT_EQ(test::ReadFile(cli.Data() / "Data.db"), garbage);
}

class CliBrokenConfTest : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

// Stored secrets can only be read with the DesKey they were written with, so a damaged file
// stops every command and stays as it is.
TEST_P(CliBrokenConfTest, StopsNamingTheFileAndTheLineAndKeepsIt) {
  test::TCliRunner cli;
  const auto& [conf, line] = GetParam();
  test::WriteFile(cli.Home() / "vistrel.conf", conf);
  EXPECT_EQ(cli.Run("settings list"), 1);
  EXPECT_TRUE(cli.Has((cli.Home() / "vistrel.conf").string())) << cli.Out;
  EXPECT_TRUE(cli.Has(line)) << cli.Out;
  EXPECT_EQ(test::ReadFile(cli.Home() / "vistrel.conf"), conf);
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

// The completion is written by hand; this keeps it in step with the commands and options the
// program has.
TEST(Cli, BashCompletionOffersEveryCommandAndOption) {
  test::TCliRunner cli;
  ASSERT_EQ(cli.Run("--help"), 0);
  std::vector<std::string> commands;
  std::set<std::string> options;
  ReadHelp(cli.Out, commands, options);
  ASSERT_GE(commands.size(), 10u) << cli.Out;
  const auto top = Completions("\"\"");
  const auto topOptions = Completions("--");
  for (const auto& c : commands) EXPECT_TRUE(top.count(c)) << c;
  for (const auto& o : options) EXPECT_TRUE(topOptions.count(o)) << o;

  for (const auto& command : commands) {
    ASSERT_EQ(cli.Run(command + " --help"), 0) << command;
    std::vector<std::string> subs;
    std::set<std::string> own;
    ReadHelp(cli.Out, subs, own);
    const auto offered = Completions(command + " --");
    for (const auto& o : own) EXPECT_TRUE(offered.count(o)) << command << " " << o;
    const auto offeredSubs = Completions(command + " \"\"");
    for (const auto& sub : subs) {
      EXPECT_TRUE(offeredSubs.count(sub)) << command << " " << sub;
      ASSERT_EQ(cli.Run(command + " " + sub + " --help"), 0) << command << " " << sub;
      std::vector<std::string> none;
      std::set<std::string> subOptions;
      ReadHelp(cli.Out, none, subOptions);
      const auto offeredOptions = Completions(command + " " + sub + " --");
      for (const auto& o : subOptions)
        EXPECT_TRUE(offeredOptions.count(o)) << command << " " << sub << " " << o;
    }
  }
}

TEST(Cli, CompactRunsOnRequestAndWhenWorthItOnlyThen) {
  test::TCliRunner cli;
  ASSERT_EQ(cli.Run("settings set kept value"), 0) << cli.Out;
  const auto file = cli.Data() / "Data.db";
  ASSERT_EQ(cli.Run("compact --when-worth-it"), 0) << cli.Out;
  EXPECT_TRUE(cli.Has("不需要压缩")) << cli.Out;
  EXPECT_FALSE(cli.Has("压缩数据库完成")) << cli.Out;

  test::LeaveFreePages(file, 200);
  ASSERT_EQ(cli.Run("compact --when-worth-it"), 0) << cli.Out;
  EXPECT_TRUE(cli.Has("压缩数据库完成")) << cli.Out;
  ASSERT_EQ(cli.Run("compact"), 0) << cli.Out;
  EXPECT_TRUE(cli.Has("空闲页 0 / ")) << cli.Out;
  EXPECT_TRUE(cli.Has("压缩数据库完成")) << cli.Out;
  ASSERT_EQ(cli.Run("settings get kept"), 0);
  EXPECT_EQ(cli.Out, "value\n");
}
