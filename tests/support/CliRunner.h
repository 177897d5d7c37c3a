#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "support/TempDir.h"

namespace vistrel::test {

class TMarketSim;

// Runs vistrel-cli over a home and a data folder: fresh ones of its own, or given ones (a
// store a test has filled). Standard input comes from a file, so no command ever waits for a
// terminal.
class TCliRunner {
 public:
  TCliRunner();
  TCliRunner(std::filesystem::path home, std::filesystem::path data);
  TCliRunner(const TCliRunner&) = delete;
  TCliRunner& operator=(const TCliRunner&) = delete;

  const std::filesystem::path& Home() const { return FHome; }
  const std::filesystem::path& Data() const { return FData; }
  // The command line up to its global options, for scripts of a test's own.
  std::string Command() const;

  // `vistrel-cli --home H --data D ARGS` (ARGS as a shell would split them) with `input` on
  // standard input; answers the exit status. Standard error joins standard output in Out.
  int Run(const std::string& args, const std::string& input = {});
  // The same with standard error apart, in Err.
  int RunApart(const std::string& args, const std::string& input = {});
  bool Has(const std::string& text) const { return Out.find(text) != std::string::npos; }

  // Points vistrel.conf at the stand-in (API and shop search pages) and, unless `withKey` is
  // false, puts its key in the pool; false when the key could not be added.
  bool UseMarketSim(const TMarketSim& sim, bool withKey = true);

  std::string Out, Err;

 private:
  int Exec(const std::string& args, const std::string& input, bool apart);

  std::unique_ptr<TTempDir> FOwnHome, FOwnData;
  TTempDir FScratch;  // standard input and error of each run
  std::filesystem::path FHome, FData;
};

}  // namespace vistrel::test
