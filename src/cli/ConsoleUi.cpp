/*
 * Console forms of the dialogs, the log sink and hidden secret input. Prompts, messages and log
 * lines all go to standard error, which leaves standard output to command output.
 */
#include "cli/ConsoleUi.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

namespace vistrel::cli {

void TConsoleDialogs::ShowMessage(Icon, const std::string& caption, const std::string& text) {
  std::cerr << "[" << caption << "] " << text << std::endl;
}

bool TConsoleDialogs::AskQuestion(const std::string& caption, const std::string& text) {
  std::cerr << "[" << caption << "] " << text;
  // --yes answers Yes and prints the answer, so the log shows what was chosen.
  if (FAssumeYes) {
    std::cerr << " (y/N) y" << std::endl;
    return true;
  }
  // With no terminal to ask, the answer is No, so a script never hangs waiting for input.
  if (!isatty(STDIN_FILENO)) {
    std::cerr << " (y/N) N" << std::endl;
    return false;
  }
  std::cerr << " (y/N) " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  // Only y, Y, yes or 是 count as Yes; anything else, including an empty line or end of input, is
  // No.
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "是";
}

std::string ReadHidden(const char* prompt) {
  std::string text;
  if (isatty(STDIN_FILENO)) {
    std::cerr << prompt << std::flush;
    termios saved{};
    // If the terminal attributes cannot be read, the line is read with echo on and nothing is
    // restored.
    bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // TCSAFLUSH discards input typed before the prompt appeared.
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::getline(std::cin, text);
    if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so a newline is written to keep later output on its own
    // line.
    std::cerr << std::endl;
  } else {
    std::getline(std::cin, text);
  }
  // Drops a trailing carriage return left by input with CRLF line ends.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

void TConsoleLog::WriteLog(const std::string& line) { std::cerr << line << std::endl; }

}  // namespace vistrel::cli
