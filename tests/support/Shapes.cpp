/*
 * Builds JSON texts in chosen harmful shapes and measures a reader on them in a forked child.
 * JsonShape makes the text at size n. RunShape forks, lets prepare build the input untimed, times
 * the reader on the process CPU clock, and sends the seconds and the reader's answer back through
 * a pipe. The parent reads the pipe to its end, then reaps the child with wait4 for its peak
 * resident memory and exit status. BaselineKiB is the same run with an empty prepare and reader.
 */
#include "support/Shapes.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

namespace vistrel::test {
namespace {

std::string Repeat(const std::string& piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Process CPU time, user and system together; read in the child, it covers only that child's work.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Loops because write may take only part of the text; it gives up silently on an error or a
// zero-byte write.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

const char* ShapeName(TJsonShape shape) {
  switch (shape) {
    case TJsonShape::DeepArrays:
      return "DeepArrays";
    case TJsonShape::DeepObjects:
      return "DeepObjects";
    case TJsonShape::OpenArrays:
      return "OpenArrays";
    case TJsonShape::WideAndDeep:
      return "WideAndDeep";
    case TJsonShape::LongString:
      return "LongString";
    case TJsonShape::LongNumber:
      return "LongNumber";
    case TJsonShape::ManySiblings:
      return "ManySiblings";
    case TJsonShape::ManyMembers:
      return "ManyMembers";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

std::string JsonShape(TJsonShape shape, size_t n) {
  switch (shape) {
    case TJsonShape::DeepArrays:
      // n = 3 gives [[[]]].
      return Repeat("[", n) + Repeat("]", n);
    case TJsonShape::DeepObjects:
      return Repeat("{\"a\":", n) + "1" + Repeat("}", n);
    case TJsonShape::OpenArrays:
      return Repeat("[", n);
    case TJsonShape::WideAndDeep:
      // n = 2 gives [0,0,0,0,0,0,0,0,[0,0,0,0,0,0,0,0,0]]: eight zeros per level, with nine at the
      // innermost level.
      return Repeat("[0,0,0,0,0,0,0,0,", n) + "0" + Repeat("]", n);
    case TJsonShape::LongString:
      return "\"" + std::string(n, 'a') + "\"";
    case TJsonShape::LongNumber:
      // A 1 followed by n zeros, so n = 3 gives 1000.
      return "1" + std::string(n, '0');
    case TJsonShape::ManySiblings: {
      std::string out = "[";
      out.reserve(n * 10 + 2);
      for (size_t i = 0; i < n; ++i) out += i ? ",{\"a\":1}" : "{\"a\":1}";
      return out + "]";
    }
    case TJsonShape::ManyMembers: {
      std::string out = "{";
      out.reserve(n * 14 + 2);
      for (size_t i = 0; i < n; ++i) out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
      return out + "}";
    }
  }
  return {};
}

// The child's reply is "<cpu seconds>\n<outcome>". If the child dies before writing it, no newline
// arrives, CpuSeconds stays 0, and Outcome keeps the signal text.
TShapeRun RunShape(const std::function<void()>& prepare,
                   const std::function<std::string()>& reader) {
  TShapeRun run;
  int fds[2];
  if (pipe(fds) != 0) {
    run.Crashed = true;
    run.Outcome = "no pipe";
    return run;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    prepare();
    const double start = CpuNow();
    const std::string outcome = reader();
    const double cpu = CpuNow() - start;
    WriteAll(fds[1], std::to_string(cpu) + "\n" + outcome);
    close(fds[1]);
    // _exit skips atexit handlers and stdio flushing, so the child does not replay the parent's
    // buffered output or teardown.
    _exit(0);
  }
  // The parent must close its write end, or the read loop below would never see end of file.
  close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  // Reaped only after the pipe is drained, so a child writing more than the pipe holds cannot
  // block forever; the rusage gives ru_maxrss in KiB.
  wait4(child, &status, 0, &usage);
  run.PeakKiB = usage.ru_maxrss;
  run.Crashed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  if (WIFSIGNALED(status)) run.Outcome = "signal " + std::to_string(WTERMSIG(status));
  const size_t eol = text.find('\n');
  if (eol != std::string::npos) {
    run.CpuSeconds = std::stod(text.substr(0, eol));
    run.Outcome = text.substr(eol + 1);
  }
  return run;
}

long BaselineKiB() {
  return RunShape([] {}, [] { return std::string(); }).PeakKiB;
}

}  // namespace vistrel::test
