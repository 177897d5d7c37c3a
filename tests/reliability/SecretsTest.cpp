#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "ChildProcess.h"
#include "StoreCheck.h"
#include "api/AuthorizeCallback.h"
#include "support/CliRunner.h"
#include "support/MarketSim.h"
#include "support/TempDir.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

// The forms a secret could take in a file: its bytes, and as UTF-16LE (export files).
std::vector<std::string> Forms(const std::string& secret) {
  std::string utf16;
  for (char c : secret) {
    utf16 += c;
    utf16 += '\0';
  }
  return {secret, utf16};
}

}  // namespace

TEST(Secrets, NeverStoredOrShownInClear) {
  const std::string secret = test::TMarketSim::DefaultAppSecret();
  test::TMarketSimOptions options;
  options.ItemsPerShop = 3;
  options.PicturesPerItem = 1;
  options.DescKb = 1;
  options.ExtraArgs = {"--large-every", "0"};
  test::TMarketSim sim(options);
  test::TCliRunner cli;
  ASSERT_TRUE(cli.UseMarketSim(sim)) << cli.Out;  // keys add, the secret on standard input
  std::string console = cli.Out;
  test::TTempDir temp;  // the programs' temporary folder

  std::vector<std::string> args = {"download", "--threads", "2"};
  const std::vector<std::string> ids = sim.Catalogue().at(0).ItemIds;
  args.insert(args.end(), ids.begin(), ids.end());
  test::TChildProcess run(test::CliArgv(cli.Home(), cli.Data(), args), temp / "console.out",
                          {.Env = {"TMPDIR=" + temp.Str()}});
  ASSERT_EQ(run.Wait(), 0) << run.Output();  // the key was read back and used
  console += run.Output();
  ASSERT_EQ(cli.Run("keys list --json"), 0);
  console += cli.Out;
  ASSERT_EQ(cli.Run("export --format tb5 --out " + (cli.Home() / "p.csv").string() + " --all"), 0)
      << cli.Out;
  console += cli.Out;
  // An own shop's session is a secret too: the one the authorization page hands out, taken and
  // used to publish, is never shown and never stored in clear.
  const std::string nick = sim.Catalogue().at(0).Nick;
  const TAuthorizeResult grant =
      ParseAuthorizeCallback(sim.Grant(nick), "http://127.0.0.1/vistrel/authorized",
                             test::TMarketSim::DefaultAppKey(), secret);
  ASSERT_TRUE(grant.ok) << grant.error;
  const std::string session = grant.session;
  ASSERT_EQ(cli.Run("shops add --appkey " + test::TMarketSim::DefaultAppKey() +
                        " --expires '2999-01-01 00:00:00'",
                    session + "\n"),
            0)
      << cli.Out;
  console += cli.Out;
  test::TChildProcess publish(
      test::CliArgv(cli.Home(), cli.Data(), {"publish", "--shop", nick, "--ids", ids.front()}),
      temp / "publish.out", {.Env = {"TMPDIR=" + temp.Str()}});
  ASSERT_EQ(publish.Wait(), 0) << publish.Output();
  console += publish.Output();
  ASSERT_EQ(cli.Run("shops list --json"), 0) << cli.Out;
  console += cli.Out;

  std::vector<std::string> forms = Forms(secret);
  for (const std::string& form : Forms(session)) forms.push_back(form);
  for (const std::string& form : forms) {
    EXPECT_EQ(console.find(form), std::string::npos) << "console output and log";
    // Data.db and its log, the pictures, vistrel.conf, Filer.dat, the package, temporary files.
    for (const fs::path& folder : {cli.Home(), cli.Data(), temp.Path()})
      for (const fs::path& file : test::FilesHolding(folder, form))
        ADD_FAILURE() << "the secret in clear in " << file;
  }

  // Every column of every table, as SQLite gives it back (a row on a page the file search
  // could miss, in another encoding).
  SQLite::Database db((cli.Data() / "Data.db").string());
  SQLite::Statement tables(db, "select name from sqlite_master where type='table'");
  int cells = 0;
  while (tables.executeStep()) {
    const std::string table = tables.getColumn(0).getString();
    SQLite::Statement rows(db, "select * from \"" + table + "\"");
    while (rows.executeStep())
      for (int c = 0; c < rows.getColumnCount(); ++c, ++cells)
        for (const std::string& hidden : {secret, session})
          EXPECT_EQ(rows.getColumn(c).getString().find(hidden), std::string::npos)
              << table << "." << rows.getColumnName(c);
  }
  EXPECT_GT(cells, 0);
}
