#pragma once
#include <iosfwd>
#include <string>

#include "core/LogSink.h"
#include "core/UserDialogs.h"

namespace vistrel::cli {

// Boxes as lines on standard error with their caption; questions are answered by --yes, by
// the user on a terminal, or else No.
class TConsoleDialogs : public IUserDialogs {
 public:
  explicit TConsoleDialogs(bool assumeYes) : FAssumeYes(assumeYes) {}
  void ShowMessage(Icon icon, const std::string& caption, const std::string& text) override;
  bool AskQuestion(const std::string& caption, const std::string& text) override;

 private:
  bool FAssumeYes;
};

class TConsoleLog : public ILogSink {
 public:
  void WriteLog(const std::string& line) override;
};

// A secret (an API secret, a shop's session) from a terminal without echo after `prompt`, or the
// first line of a pipe. Never from the command line, which other users of the machine can read.
std::string ReadHidden(const char* prompt);

}  // namespace vistrel::cli
