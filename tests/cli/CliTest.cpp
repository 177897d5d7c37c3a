#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support/TempDir.h"

using namespace vistrel;

namespace {

// Runs vistrel-cli with a fresh home and data folder; answers the exit status.
struct TCli {
  test::TTempDir home, data;
  std::string out;
  int Run(const std::string& args) {
    std::string cmd = std::string(VISTREL_BIN_DIR) + "/vistrel-cli --home " + home.Str() +
                      " --data " + data.Str() + " " + args + " 2>&1";
    return test::RunCommand(cmd, &out);
  }
};

}  // namespace

TEST(Cli, SettingsOnANewDataFolder) {
  TCli cli;
  ASSERT_EQ(cli.Run("settings list"), 0) << cli.out;
  EXPECT_NE(cli.out.find("AppKeyGetMaxErr=5"), std::string::npos) << cli.out;
  EXPECT_NE(cli.out.find("MaxReGetAppKeyCount=20"), std::string::npos);
  EXPECT_NE(cli.out.find("ReGetDescDiff=7"), std::string::npos);
  EXPECT_NE(cli.out.find("ImageItemPath=" + cli.home.Str() + "/宝贝图片/"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(cli.data / "Data.db"));
  EXPECT_TRUE(std::filesystem::exists(cli.home / "vistrel.conf"));

  ASSERT_EQ(cli.Run("settings set ReGetDescDiff ' 12 '"), 0) << cli.out;
  ASSERT_EQ(cli.Run("settings get ReGetDescDiff"), 0);
  EXPECT_EQ(cli.out, "12\n");
  ASSERT_EQ(cli.Run("settings list"), 0);
  EXPECT_NE(cli.out.find("ReGetDescDiff=12"), std::string::npos);
}

TEST(Cli, ExitStatuses) {
  TCli cli;
  EXPECT_EQ(cli.Run("version"), 0);
  EXPECT_NE(cli.out.find("vistrel "), std::string::npos);
  EXPECT_EQ(cli.Run("no-such-command"), 2);
  EXPECT_EQ(cli.Run("settings get"), 2);
  EXPECT_EQ(cli.Run(""), 2);
}

TEST(Cli, BrokenDatabaseIsReportedAndKept) {
  TCli cli;
  const std::string garbage = "this is not a database file, but it is long enough to look like one";
  test::WriteFile(cli.data / "Data.db", garbage);
  EXPECT_EQ(cli.Run("settings list"), 1);
  EXPECT_NE(cli.out.find("连接数据库失败！"), std::string::npos) << cli.out;
  EXPECT_EQ(test::ReadFile(cli.data / "Data.db"), garbage);
}

TEST(Cli, VersionOptionSaysWhatTheVersionCommandSays) {
  TCli cli;
  ASSERT_EQ(cli.Run("version"), 0);
  const std::string version = cli.out;
  EXPECT_EQ(cli.Run("--version"), 0);
  EXPECT_EQ(cli.out, version);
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
  TCli cli;
  ASSERT_EQ(cli.Run("--help"), 0);
  std::vector<std::string> commands;
  std::set<std::string> options;
  ReadHelp(cli.out, commands, options);
  ASSERT_GE(commands.size(), 10u) << cli.out;
  const auto top = Completions("\"\"");
  const auto topOptions = Completions("--");
  for (const auto& c : commands) EXPECT_TRUE(top.count(c)) << c;
  for (const auto& o : options) EXPECT_TRUE(topOptions.count(o)) << o;

  for (const auto& command : commands) {
    ASSERT_EQ(cli.Run(command + " --help"), 0) << command;
    std::vector<std::string> subs;
    std::set<std::string> own;
    ReadHelp(cli.out, subs, own);
    const auto offered = Completions(command + " --");
    for (const auto& o : own) EXPECT_TRUE(offered.count(o)) << command << " " << o;
    const auto offeredSubs = Completions(command + " \"\"");
    for (const auto& sub : subs) {
      EXPECT_TRUE(offeredSubs.count(sub)) << command << " " << sub;
      ASSERT_EQ(cli.Run(command + " " + sub + " --help"), 0) << command << " " << sub;
      std::vector<std::string> none;
      std::set<std::string> subOptions;
      ReadHelp(cli.out, none, subOptions);
      const auto offeredOptions = Completions(command + " " + sub + " --");
      for (const auto& o : subOptions)
        EXPECT_TRUE(offeredOptions.count(o)) << command << " " << sub << " " << o;
    }
  }
}
