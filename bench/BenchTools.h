#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vistrel::bench {

// Seconds on the steady clock.
double WallSeconds();
// CPU seconds of the calling thread: what one core spent, whatever else runs on the machine.
double ThreadCpuSeconds();
// CPU seconds of every thread of the process, the database's background log copies included.
double ProcessCpuSeconds();
double Median(std::vector<double> values);
// How long the calling thread has waited for a processor, ms (Linux schedstat; 0 without it):
// on a loaded machine, the part of a stall that is the others' time, not this program's.
double RunQueueWaitMs();

// Result lines, one format for every benchmark, so that a figure and its reference from the
// same run stand side by side:
//   measure                                   figure  unit        reference  unit        ratio
class TReport {
 public:
  explicit TReport(std::string title);
  // A figure against its reference; the ratio is figure / reference.
  void Line(const std::string& measure, double figure, const std::string& unit, double reference,
            const std::string& referenceUnit);
  // A figure with nothing to compare it with.
  void Info(const std::string& measure, double figure, const std::string& unit);
  // Says whether a goal holds; answers `met`.
  bool Goal(const std::string& text, bool met);
};

// A folder of its own under the system's temporary folder (or `parent`), removed at the end
// unless kept.
class TBenchDir {
 public:
  explicit TBenchDir(const std::string& name, const std::filesystem::path& parent = {});
  ~TBenchDir();
  TBenchDir(const TBenchDir&) = delete;
  TBenchDir& operator=(const TBenchDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  void Keep() { FKeep = true; }

 private:
  std::filesystem::path FPath;
  bool FKeep = false;
};

// How a child process ended.
struct TChildEnd {
  int ExitCode = -1;      // -1 when it did not exit normally
  double Seconds = 0;     // from start to end, on the steady clock
  long MaxRssKb = 0;      // its peak resident memory (getrusage of this one child)
  double CpuSeconds = 0;  // user + system time
};

// A program run as a child process: its standard input from a text, its standard output read
// line by line or dropped, its standard error into a file or dropped.
class TChild {
 public:
  TChild() = default;
  ~TChild();  // stops a child still running (SIGTERM) and waits for it
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  // False (with the reason in `error`) when the program could not be started.
  bool Start(const std::vector<std::string>& argv, const std::string& input, bool readOutput,
             const std::string& errorFile, std::string* error);
  // The next line of its standard output; false at its end.
  bool ReadLine(std::string& line);
  // Everything left on its standard output.
  std::string ReadRest();
  // Waits for the end.
  TChildEnd Wait();
  // SIGTERM, then waits.
  TChildEnd Terminate();
  // CPU seconds it has used so far (user + system); 0 when it is not running.
  double CpuSecondsSoFar() const;

 private:
  pid_t FPid = -1;
  int FOut = -1;
  std::string FBuffer;
  double FStart = 0;
};

// Runs a program to its end; its output dropped. ExitCode -1 when it could not start.
TChildEnd RunChild(const std::vector<std::string>& argv, const std::string& input = {},
                   const std::string& errorFile = {});

// A program beside this benchmark's own file (vistrel-cli, vistrel-marketsim).
std::string SiblingProgram(const std::string& name);

}  // namespace vistrel::bench
