#pragma once
#include <string>

namespace vistrel {

// Where log lines go: the desktop program's log pane, or the command line's standard error.
class ILogSink {
 public:
  virtual ~ILogSink() = default;
  // `line` is already formatted: "[time]->text".
  virtual void WriteLog(const std::string& line) = 0;
};

// "[HH:mm:ss]->" + text, with the current local time.
std::string FormatLogLine(const std::string& text);

}  // namespace vistrel
