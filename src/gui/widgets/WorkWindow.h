#pragma once
#include <QWidget>

namespace vistrel {

// A window the main window places into a tab of its work area. `MyCloseQuery`: may the window
// close now (it may stop its own work while answering); `Tag`: its tab picture; `Busy`: work
// under way that writes to the database. The window's caption names it for the main window and
// stays; what its tab shows follows the signals below.
class TWorkWindow : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual bool MyCloseQuery() { return true; }
  virtual bool Busy() const { return false; }
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }

 Q_SIGNALS:
  // The text of the window's tab.
  void TabTextChanged(const QString& text);
  // The hint of the window's tab.
  void TabHintChanged(const QString& hint);

 private:
  int FTag = 0;
};

}  // namespace vistrel
