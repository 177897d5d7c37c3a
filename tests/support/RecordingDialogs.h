/*
 * Stands in for the user while it exists. Each message box, question and save choice is appended
 * to Boxes in the order asked, and each question is answered at once with Answer or SaveAnswer, so
 * a test can check afterwards what was shown.
 */
#pragma once
#include <string>
#include <vector>

#include "core/UserDialogs.h"

namespace vistrel::test {

// Remembers every box; answers questions with preset answers. Installed for its lifetime.
class TRecordingDialogs : public IUserDialogs {
 public:
  struct Box {
    Icon icon;
    std::string caption;
    std::string text;
  };
  explicit TRecordingDialogs(bool answer = false) : Answer(answer) { SetUserDialogs(this); }
  ~TRecordingDialogs() override { SetUserDialogs(nullptr); }
  void ShowMessage(Icon icon, const std::string& caption, const std::string& text) override {
    Boxes.push_back({icon, caption, text});
  }
  bool AskQuestion(const std::string& caption, const std::string& text) override {
    Boxes.push_back({Icon::Question, caption, text});
    return Answer;
  }
  // Recorded with the Question icon, like AskQuestion; SaveAnswer starts at Cancel unless the test
  // sets it.
  SaveChoice AskSaveChoice(const std::string& caption, const std::string& text) override {
    Boxes.push_back({Icon::Question, caption, text});
    return SaveAnswer;
  }
  bool Answer;
  SaveChoice SaveAnswer = SaveChoice::Cancel;
  std::vector<Box> Boxes;
};

}  // namespace vistrel::test
