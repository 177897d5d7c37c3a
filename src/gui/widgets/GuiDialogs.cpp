/*
 * Shows the program's message and question boxes. ExecBox builds a modal QMessageBox over the
 * active window with fixed button texts, the program's own icon when its resource exists, and
 * stays above other windows. Each public method runs ExecBox through RunOnMainThread and turns the
 * button pressed into its answer.
 */
#include "gui/widgets/GuiDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "core/MainThread.h"
#include "gui/widgets/Appearance.h"

namespace vistrel {
namespace {

QMessageBox::Icon ToQtIcon(IUserDialogs::Icon icon) {
  // Any icon value not listed, the error one among them, becomes Critical.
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

// The program's own flat pictures instead of the style's dated ones.
const char* IconName(IUserDialogs::Icon icon) {
  switch (icon) {
    case IUserDialogs::Icon::Information:
      return "box-info";
    case IUserDialogs::Icon::Warning:
      return "box-warning";
    case IUserDialogs::Icon::Question:
      return "box-question";
    default:
      return "box-error";
  }
}

// Answers what exec answers, the standard button pressed. With no active window the box has no
// parent.
int ExecBox(IUserDialogs::Icon icon, const std::string& caption, const std::string& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  buttons, QApplication::activeWindow());
  // The system's own button texts, whatever translations the machine has.
  if (auto* b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("确定"));
  if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("是(&Y)"));
  if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("否(&N)"));
  if (auto* b = box.button(QMessageBox::Save)) b->setText(QStringLiteral("保存(&S)"));
  if (auto* b = box.button(QMessageBox::Discard)) b->setText(QStringLiteral("不保存(&D)"));
  if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("取消"));
  // When the resource is missing, the box keeps the style's picture chosen by ToQtIcon. The pixmap
  // is 40 by 40 at the box's pixel ratio, so it stays sharp on high-density screens.
  if (const QIcon picture = ResourceIcon(IconName(icon)); !picture.isNull())
    box.setIconPixmap(picture.pixmap(QSize(40, 40), box.devicePixelRatioF()));
  box.setDefaultButton(defaultButton);
  // Esc is the safe answer where there is one.
  if (buttons.testFlag(QMessageBox::Cancel)) box.setEscapeButton(QMessageBox::Cancel);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return box.exec();
}

}  // namespace

void TGuiDialogs::ShowMessage(Icon icon, const std::string& caption, const std::string& text) {
  // The lambda takes the arguments by reference and runs on the main thread.
  RunOnMainThread([&] { ExecBox(icon, caption, text, QMessageBox::Ok, QMessageBox::Ok); });
}

bool TGuiDialogs::AskQuestion(const std::string& caption, const std::string& text) {
  return RunOnMainThread([&] {
    // No is the default, so Enter alone answers no.
    return ExecBox(Icon::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
  });
}

IUserDialogs::SaveChoice TGuiDialogs::AskSaveChoice(const std::string& caption,
                                                    const std::string& text) {
  return RunOnMainThread([&] {
    // Cancel is both the default and the Esc button, and any result other than Save or Discard
    // maps to Cancel.
    switch (ExecBox(Icon::Question, caption, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    QMessageBox::Cancel)) {
      case QMessageBox::Save:
        return SaveChoice::Save;
      case QMessageBox::Discard:
        return SaveChoice::Discard;
      default:
        return SaveChoice::Cancel;
    }
  });
}

}  // namespace vistrel
