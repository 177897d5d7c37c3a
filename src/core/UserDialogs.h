#pragma once
#include <string>

namespace vistrel {

// Message and question boxes; the desktop program and the command line each install one.
class IUserDialogs {
 public:
  virtual ~IUserDialogs() = default;
  enum class Icon { Information, Warning, Error, Question };
  virtual void ShowMessage(Icon icon, const std::string& caption, const std::string& text) = 0;
  // Yes/No question, No the default; true for Yes.
  virtual bool AskQuestion(const std::string& caption, const std::string& text) = 0;
  enum class SaveChoice { Save, Discard, Cancel };
  // Save / don't save / cancel, Cancel the default and the answer to Esc. A front end that
  // cannot ask keeps the unsaved work: Cancel.
  virtual SaveChoice AskSaveChoice(const std::string& caption, const std::string& text) {
    (void)caption;
    (void)text;
    return SaveChoice::Cancel;
  }
};

void SetUserDialogs(IUserDialogs* dialogs);
IUserDialogs* UserDialogs();

// Kind 0 information, 1 warning (both captioned "系统提示"), anything else an error ("系统错误").
void ShowMeg(int kind, const std::string& text);
// Question captioned "提示"; true when the answer is Yes. No dialogs installed: No.
bool AskMeg(const std::string& text);
// Save / don't save / cancel about unsaved work, captioned "提示". No dialogs installed: Cancel.
IUserDialogs::SaveChoice AskSaveMeg(const std::string& text);

}  // namespace vistrel
