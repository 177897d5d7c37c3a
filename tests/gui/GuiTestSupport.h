#pragma once
#include <QApplication>
#include <QFont>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "gui/main/GuiMainThread.h"
#include "support/RecordingDialogs.h"
#include "support/TestDataModule.h"

namespace vistrel::test {

// What every window test needs: the program's resources and look, a fresh Data.db with MyComm,
// the installation values in the same temporary folder, the Qt dispatcher, and boxes that are
// recorded instead of shown (questions get `Answer`).
class TGuiFixture {
 public:
  TGuiFixture();
  ~TGuiFixture();
  TTestDataModule Data;
  TGuiMainThread Dispatcher;
  TRecordingDialogs Dialogs;
};

// Calls `act` on the next modal dialog of type T once it is shown, then lets `trigger` open
// it. Answers whether the dialog was seen.
template <class T>
bool WithModal(const std::function<void()>& trigger, const std::function<void(T*)>& act);

// The text of every box recorded so far, in order.
std::vector<std::string> BoxTexts(const TRecordingDialogs& dialogs);

// Runs `trigger` while watching for a modal widget that `act` accepts (answers true). A modal
// widget still open a few seconds later is closed, so a test cannot hang.
void RunWhenModal(const std::function<void()>& trigger, const std::function<bool(QWidget*)>& act);

// What is cut or overruns in `window` as it is laid out now, a line each: a caption, a check
// box or a button narrower than its text, a short value its field cannot show whole, a spin
// box narrower than its values, two visible siblings that overlap, a control reaching out of
// its parent. Inside lists, editors and tab bars nothing is looked at (they scroll).
QStringList LayoutFaults(QWidget* window);

// The program's own font and theme, which decide every width, for as long as it lives; the
// look before comes back after.
class TProgramLook {
 public:
  TProgramLook();
  ~TProgramLook();

 private:
  QString FSheet;
  QFont FFont;
};

// The screen sizes a window must fit, smallest first.
QList<QSize> ScreenSizes();

template <class T>
bool WithModal(const std::function<void()>& trigger, const std::function<void(T*)>& act) {
  bool seen = false;
  RunWhenModal(trigger, [&](QWidget* w) {
    T* dialog = qobject_cast<T*>(w);
    if (!dialog || seen) return false;
    seen = true;
    act(dialog);
    return true;
  });
  return seen;
}

}  // namespace vistrel::test
