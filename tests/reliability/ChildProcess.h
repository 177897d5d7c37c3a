#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vistrel::test {

// A program run as a child process with its standard output and error going to one file, so
// that a test can kill it at a moment of its choosing, limit the size of the files it writes,
// and read its peak memory afterwards.
class TChildProcess {
 public:
  struct TOptions {
    std::string Input;             // standard input
    long long FileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored; -1: none
    std::vector<std::string> Env;  // "NAME=value" added to the environment
  };

  // Starts `argv` (argv[0] a path) at once; output goes to `outputFile`.
  TChildProcess(std::vector<std::string> argv, std::filesystem::path outputFile, TOptions options);
  TChildProcess(std::vector<std::string> argv, std::filesystem::path outputFile)
      : TChildProcess(std::move(argv), std::move(outputFile), TOptions{}) {}
  ~TChildProcess();  // a child still running is killed and reaped
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const { return FPid > 0; }
  void Kill(int signal);
  // Waits at most `limit`; the exit status, 128 + the signal for a killed child, or -1 when it
  // is still running after the limit (it is killed then).
  int Wait(std::chrono::milliseconds limit = std::chrono::minutes(10));
  // Looks every few milliseconds until `seen` answers true (true), the child ends (false; Wait
  // then answers its status) or `limit` passes (false), so that a test acts at a point of the
  // child's work it has observed, not after a time that a busy machine may make too short.
  bool WaitFor(const std::function<bool()>& seen,
               std::chrono::milliseconds limit = std::chrono::minutes(1));
  // The child's peak resident memory in KiB, after Wait.
  long PeakKib() const { return FPeakKib; }
  // What it has written so far.
  std::string Output() const;

 private:
  // Reaps the child if it has ended: its status, or -2 while it runs.
  int Reap();

  pid_t FPid = -1;
  int FStatus = -1;  // of a child reaped by WaitFor
  std::filesystem::path FOutput;
  long FPeakKib = 0;
};

// The command line of vistrel-cli over a home and a data folder.
std::vector<std::string> CliArgv(const std::filesystem::path& home,
                                 const std::filesystem::path& data,
                                 const std::vector<std::string>& args);

}  // namespace vistrel::test
