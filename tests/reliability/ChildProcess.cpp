/*
 * Runs a program as a forked child whose standard input comes from a file written beforehand and
 * whose output and errors go to one file, optionally under a file-size limit. Reap polls with
 * wait4 without blocking and records the exit status and peak memory. WaitFor and Wait both poll
 * through Reap, and Wait kills a child still running at its limit. The destructor kills and reaps
 * any live child. CliArgv builds the vistrel-cli command line these runs use.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/TempDir.h"

namespace vistrel::test {

TChildProcess::TChildProcess(std::vector<std::string> argv, std::filesystem::path outputFile,
                             TOptions options)
    : FOutput(std::move(outputFile)) {
  // The input file is written before the fork so that the child only has to open it.
  const std::filesystem::path input = FOutput.string() + ".in";
  WriteFile(input, options.Input);
  std::vector<char*> args;
  // The pointers point into `argv`'s own strings, which live until this constructor returns, after
  // execve.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The environment is made before the fork: the child may only exec. The first of two
  // equal names is the one read.
  std::vector<char*> env;
  for (auto& e : options.Env) env.push_back(e.data());
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(nullptr);
  FPid = fork();
  if (FPid != 0) return;
  // The child: only async-signal-safe calls until exec.
  const int in = open(input.c_str(), O_RDONLY);
  const int out = open(FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The parent sees a child that could not open its files as exit status 126.
  if (in < 0 || out < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  if (options.FileSizeLimit >= 0) {
    // A write past the limit fails with EFBIG, as on a full disk, instead of killing the
    // program; an ignored signal stays ignored across exec.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(options.FileSizeLimit),
                 static_cast<rlim_t>(options.FileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  execve(args[0], args.data(), env.data());
  // Reached only when execve fails, so the status is 127.
  _exit(127);
}

TChildProcess::~TChildProcess() {
  if (FPid > 0) {
    Kill(SIGKILL);
    Wait(std::chrono::seconds(30));
  }
}

void TChildProcess::Kill(int signal) {
  if (FPid > 0) ::kill(FPid, signal);
}

int TChildProcess::Reap() {
  int status = 0;
  rusage usage{};
  const pid_t done = wait4(FPid, &status, WNOHANG, &usage);
  // With WNOHANG, wait4 answers 0 for a child that has not ended.
  if (done == 0) return -2;
  FPid = -1;
  if (done < 0) return FStatus = -1;
  FPeakKib = usage.ru_maxrss;
  // A child killed by SIGKILL (9) gives 128 + 9 = 137, the value CrashTest expects.
  return FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool TChildProcess::WaitFor(const std::function<bool()>& seen, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (FPid > 0 && std::chrono::steady_clock::now() < end) {
    if (seen()) return true;
    // The child has ended, and its status stays in FStatus for a later Wait.
    if (Reap() != -2) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

int TChildProcess::Wait(std::chrono::milliseconds limit) {
  // A child already reaped by WaitFor answers its saved status.
  if (FPid <= 0) return FStatus;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const int status = Reap();
    if (status != -2) return status;
    if (std::chrono::steady_clock::now() >= end) {
      Kill(SIGKILL);
      int ignored = 0;
      // The blocking wait after SIGKILL reaps the child so that no zombie remains.
      waitpid(FPid, &ignored, 0);
      FPid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string TChildProcess::Output() const { return ReadFile(FOutput); }

std::vector<std::string> CliArgv(const std::filesystem::path& home,
                                 const std::filesystem::path& data,
                                 const std::vector<std::string>& args) {
  std::vector<std::string> argv = {std::string(VISTREL_BIN_DIR) + "/vistrel-cli", "--home",
                                   home.string(), "--data", data.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace vistrel::test
