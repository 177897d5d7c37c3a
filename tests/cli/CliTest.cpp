#include <gtest/gtest.h>

#include "support/CliRunner.h"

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
