#include "gui/widgets/GuiDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "core/MainThread.h"

namespace vistrel {
namespace {

QMessageBox::Icon ToQtIcon(IUserDialogs::Icon icon) {
  switch (icon) {
    case IUserDialogs::Icon::Information:
      return QMessageBox::Information;
    case IUserDialogs::Icon::Warning:
      return QMessageBox::Warning;
    case IUserDialogs::Icon::Question:
      return QMessageBox::Question;
    default:
      return QMessageBox::Critical;
  }
}

int ExecBox(IUserDialogs::Icon icon, const std::string& caption, const std::string& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  buttons, QApplication::activeWindow());
  // The system's own button texts, whatever translations the machine has.
  if (auto* b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("确定"));
  if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("是(&Y)"));
  if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("否(&N)"));
  box.setDefaultButton(defaultButton);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return box.exec();
}

}  // namespace

void TGuiDialogs::ShowMessage(Icon icon, const std::string& caption, const std::string& text) {
  RunOnMainThread([&] { ExecBox(icon, caption, text, QMessageBox::Ok, QMessageBox::Ok); });
}

bool TGuiDialogs::AskQuestion(const std::string& caption, const std::string& text) {
  return RunOnMainThread([&] {
    return ExecBox(Icon::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
  });
}

}  // namespace vistrel
