#pragma once
#include "core/UserDialogs.h"

namespace vistrel {

// Message and question boxes of the desktop program: modal, above every other window. A call
// from a worker thread is shown by the main thread.
class TGuiDialogs : public IUserDialogs {
 public:
  void ShowMessage(Icon icon, const std::string& caption, const std::string& text) override;
  bool AskQuestion(const std::string& caption, const std::string& text) override;
  SaveChoice AskSaveChoice(const std::string& caption, const std::string& text) override;
};

}  // namespace vistrel
