/*
 * Holds the installed dialog front end in one atomic pointer and routes the message helpers
 * through it. Each helper reads the pointer once, so one call uses one front end throughout. With
 * none installed, a helper shows nothing and answers No or Cancel.
 */
#include "core/UserDialogs.h"

#include <atomic>

namespace vistrel {
namespace {
std::atomic<IUserDialogs*> gDialogs{nullptr};
}

void SetUserDialogs(IUserDialogs* dialogs) { gDialogs = dialogs; }
IUserDialogs* UserDialogs() { return gDialogs; }

void ShowMeg(int kind, const std::string& text) {
  IUserDialogs* d = gDialogs;
  if (!d) return;
  switch (kind) {
    case 0: d->ShowMessage(IUserDialogs::Icon::Information, "系统提示", text); break;
    case 1: d->ShowMessage(IUserDialogs::Icon::Warning, "系统提示", text); break;
    default: d->ShowMessage(IUserDialogs::Icon::Error, "系统错误", text); break;
  }
}

bool AskMeg(const std::string& text) {
  IUserDialogs* d = gDialogs;
  return d && d->AskQuestion("提示", text);
}

IUserDialogs::SaveChoice AskSaveMeg(const std::string& text) {
  IUserDialogs* d = gDialogs;
  return d ? d->AskSaveChoice("提示", text) : IUserDialogs::SaveChoice::Cancel;
}

}  // namespace vistrel
