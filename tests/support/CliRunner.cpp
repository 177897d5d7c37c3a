/*
 * Builds vistrel-cli command lines with the runner's home and data folders, and runs them through
 * RunCommand. Each run's standard input is written first to a file in FScratch, and standard error
 * goes either into Out or to a file read into Err.
 */
#include "support/CliRunner.h"

#include "support/MarketSim.h"

namespace vistrel::test {
namespace {

// Single quotes keep a path containing spaces as one shell word.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

// The owned TTempDir members are declared before FHome and FData, so they exist when those paths
// are taken from them.
TCliRunner::TCliRunner()
    : FOwnHome(std::make_unique<TTempDir>()),
      FOwnData(std::make_unique<TTempDir>()),
      FHome(FOwnHome->Path()),
      FData(FOwnData->Path()) {}

TCliRunner::TCliRunner(std::filesystem::path home, std::filesystem::path data)
    : FHome(std::move(home)), FData(std::move(data)) {}

std::string TCliRunner::Command() const {
  return std::string(VISTREL_BIN_DIR) + "/vistrel-cli --home " + Quoted(FHome) + " --data " +
         Quoted(FData);
}

int TCliRunner::Run(const std::string& args, const std::string& input) {
  return Exec(args, input, false);
}

int TCliRunner::RunApart(const std::string& args, const std::string& input) {
  return Exec(args, input, true);
}

int TCliRunner::Exec(const std::string& args, const std::string& input, bool apart) {
  const auto in = FScratch / "stdin.txt", err = FScratch / "stderr.txt";
  WriteFile(in, input);
  const int status = RunCommand(
      Command() + " " + args + " < " + Quoted(in) + (apart ? " 2>" + Quoted(err) : " 2>&1"), &Out);
  // When errors are joined to Out, Err is emptied so that it does not show an earlier run's
  // errors.
  Err = apart ? ReadFile(err) : std::string();
  return status;
}

bool TCliRunner::UseMarketSim(const TMarketSim& sim, bool withKey) {
  WriteFile(FHome / "vistrel.conf",
            "ApiUrl=" + sim.RestUrl() + "\nShopSearchUrl=" + sim.ShopSearchUrlPattern() + "\n");
  // The secret goes in on standard input followed by a newline. Without withKey the answer is true
  // as soon as the config is written.
  return !withKey || Run("keys add --appkey " + TMarketSim::DefaultAppKey(),
                         TMarketSim::DefaultAppSecret() + "\n") == 0;
}

}  // namespace vistrel::test
