/*
 * Timing, result printing, temporary folders and child processes for the benchmarks. TChild::Start
 * forks and execs the program, feeds it its input and keeps a pipe to its output. ReadLine and
 * ReadRest consume that output through FBuffer. Wait and Terminate reap the child and fill a
 * TChildEnd from wait4's resource usage, and the destructor terminates a child still running.
 * RunChild does start and wait in one call.
 */
#include "BenchTools.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <ctime>
#include <iostream>
#include <random>

#include "core/CommonFuncs.h"

namespace vistrel::bench {

double WallSeconds() {
  // Only differences between two calls mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {
double ClockSeconds(clockid_t clock) {
  timespec ts{};
  // The return value is ignored; `ts` is zeroed, so a failed call gives 0.
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
}  // namespace

double ThreadCpuSeconds() { return ClockSeconds(CLOCK_THREAD_CPUTIME_ID); }

double ProcessCpuSeconds() { return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID); }

double RunQueueWaitMs() {
  std::ifstream stat("/proc/thread-self/schedstat");
  double runNs = 0, waitNs = 0;
  // The file's first two fields are run time and run-queue wait, both in nanoseconds. An
  // unreadable file gives 0.
  if (!(stat >> runNs >> waitNs)) return 0;
  return waitNs / 1e6;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  // An even count averages the middle two values, so {1, 2, 3, 4} gives 2.5. The vector is a copy,
  // so sorting leaves the caller's order alone.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TReport::TReport(std::string title) {
  // Other work on the machine stretches every wall-clock figure; say how busy it was.
  double load[1] = {0};
  // On failure the load stays 0.
  getloadavg(load, 1);
  std::printf("== %s\n== %ld cores, load average %.2f\n", title.c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), load[0]);
  // These column widths match the ones Line and Info print.
  std::printf("%-56s %12s %-10s %12s %-10s %7s\n", "measure", "figure", "unit", "reference", "unit",
              "ratio");
  std::fflush(stdout);
}

void TReport::Line(const std::string& measure, double figure, const std::string& unit,
                   double reference, const std::string& referenceUnit) {
  std::printf("%-56s %12.2f %-10s %12.2f %-10s %7.3f\n", measure.c_str(), figure, unit.c_str(),
              reference, referenceUnit.c_str(), reference != 0 ? figure / reference : 0.0);
  std::fflush(stdout);
}

void TReport::Info(const std::string& measure, double figure, const std::string& unit) {
  std::printf("%-56s %12.2f %-10s\n", measure.c_str(), figure, unit.c_str());
  std::fflush(stdout);
}

bool TReport::Goal(const std::string& text, bool met) {
  std::printf("goal %-60s %s\n", text.c_str(), met ? "met" : "MISSED");
  std::fflush(stdout);
  return met;
}

TBenchDir::TBenchDir(const std::string& name, const std::filesystem::path& parent) {
  std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path() : parent;
  std::random_device random;
  for (;;) {
    FPath =
        base / (name + "-" + std::to_string(getpid()) + "-" + std::to_string(random() % 100000));
    // create_directories answers false when the folder already exists, so a name clash draws
    // another random suffix.
    if (std::filesystem::create_directories(FPath)) break;
  }
}

TBenchDir::~TBenchDir() {
  if (FKeep) return;
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(FPath, ignored);
}

TChild::~TChild() {
  if (FPid > 0) Terminate();
  if (FOut >= 0) close(FOut);
}

bool TChild::Start(const std::vector<std::string>& argv, const std::string& input, bool readOutput,
                   const std::string& errorFile, std::string* error) {
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  // O_CLOEXEC keeps the pipe ends out of exec'd programs. The copies dup2 makes lack the flag, so
  // the child's standard streams survive exec.
  if (pipe2(in, O_CLOEXEC) != 0 || (readOutput && pipe2(out, O_CLOEXEC) != 0)) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Taken before fork, so Seconds includes the child's start-up.
  FStart = WallSeconds();
  FPid = fork();
  if (FPid == 0) {
    dup2(in[0], STDIN_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(readOutput ? out[1] : null, STDOUT_FILENO);
    int err =
        errorFile.empty() ? null : open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err < 0 ? null : err, STDERR_FILENO);
    // execv does no PATH search. A failed exec exits with 127, and Start still answers true, so
    // the failure shows only as ExitCode 127 from Wait.
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent closes the child's pipe ends, so read sees end of file once the child closes its
  // output.
  close(in[0]);
  if (readOutput) close(out[1]);
  if (FPid < 0) {
    if (error) *error = std::strerror(errno);
    close(in[1]);
    if (readOutput) close(out[0]);
    return false;
  }
  // Input is a line or two (a secret, an answer): it fits in the pipe.
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0 && error)
    *error = std::strerror(errno);
  // Closing the write end gives the child end of file after its input.
  close(in[1]);
  FOut = readOutput ? out[0] : -1;
  return true;
}

bool TChild::ReadLine(std::string& line) {
  for (;;) {
    size_t eol = FBuffer.find('\n');
    if (eol != std::string::npos) {
      line = FBuffer.substr(0, eol);
      FBuffer.erase(0, eol + 1);
      return true;
    }
    char chunk[4096];
    ssize_t n = FOut < 0 ? 0 : read(FOut, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A last line without a newline is returned as it is, and the next call answers false.
      if (FBuffer.empty()) return false;
      line = std::move(FBuffer);
      FBuffer.clear();
      return true;
    }
    FBuffer.append(chunk, static_cast<size_t>(n));
  }
}

std::string TChild::ReadRest() {
  std::string text = std::move(FBuffer), line;
  FBuffer.clear();
  while (ReadLine(line)) text += line + "\n";
  return text;
}

TChildEnd TChild::Wait() {
  TChildEnd end;
  // No child: ExitCode stays -1.
  if (FPid <= 0) return end;
  int status = 0;
  rusage usage{};
  while (wait4(FPid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  end.Seconds = WallSeconds() - FStart;
  // On Linux ru_maxrss is in KiB.
  end.MaxRssKb = usage.ru_maxrss;
  end.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // A child killed by a signal, such as Terminate's SIGTERM when it is not handled, gives -1.
  end.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Reset, so a second Wait or the destructor does nothing.
  FPid = -1;
  return end;
}

TChildEnd TChild::Terminate() {
  if (FPid > 0) kill(FPid, SIGTERM);
  return Wait();
}

double TChild::CpuSecondsSoFar() const {
  if (FPid <= 0) return 0;
  std::FILE* f = std::fopen(("/proc/" + std::to_string(FPid) + "/stat").c_str(), "r");
  if (!f) return 0;
  char text[1024] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  // Fields 14 and 15 (utime, stime) follow the name in parentheses, which may hold spaces.
  const char* p = std::strrchr(text, ')');
  unsigned long utime = 0, stime = 0;
  if (!p || n == 0 ||
      std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) !=
          2)
    return 0;
  // The times are in clock ticks; for example, 250 ticks at 100 per second give 2.5 s.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TChildEnd RunChild(const std::vector<std::string>& argv, const std::string& input,
                   const std::string& errorFile) {
  TChild child;
  std::string error;
  if (!child.Start(argv, input, false, errorFile, &error)) {
    std::cerr << argv.front() << ": " << error << std::endl;
    // A default TChildEnd, so ExitCode is -1.
    return {};
  }
  return child.Wait();
}

std::string SiblingProgram(const std::string& name) { return GetAppPath() + name; }

}  // namespace vistrel::bench
