#include <gtest/gtest.h>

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
