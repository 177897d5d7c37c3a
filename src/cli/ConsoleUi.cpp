#include "cli/ConsoleUi.h"

#include <unistd.h>

#include <iostream>
#include <string>

namespace vistrel::cli {

void TConsoleDialogs::ShowMessage(Icon, const std::string& caption, const std::string& text) {
  std::cerr << "[" << caption << "] " << text << std::endl;
}

bool TConsoleDialogs::AskQuestion(const std::string& caption, const std::string& text) {
  std::cerr << "[" << caption << "] " << text;
  if (FAssumeYes) {
    std::cerr << " (y/N) y" << std::endl;
    return true;
  }
  if (!isatty(STDIN_FILENO)) {
    std::cerr << " (y/N) N" << std::endl;
    return false;
  }
  std::cerr << " (y/N) " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "是";
}

void TConsoleLog::WriteLog(const std::string& line) { std::cerr << line << std::endl; }

}  // namespace vistrel::cli
