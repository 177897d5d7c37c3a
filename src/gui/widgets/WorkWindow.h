#pragma once
#include <QWidget>

namespace vistrel {

// A window the main window places into a tab of its work area. The main window reads the
// properties by name: `MyCloseQuery` (may the window close now; a window without it never
// closes), `Tag` (its tab picture) and `Busy` (work under way that writes to the database).
class TWorkWindow : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool MyCloseQuery READ MyCloseQuery)
  Q_PROPERTY(int Tag READ Tag WRITE SetTag)
  Q_PROPERTY(bool Busy READ Busy)
 public:
  using QWidget::QWidget;
  virtual bool MyCloseQuery() { return true; }
  virtual bool Busy() const { return false; }
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }

 private:
  int FTag = 0;
};

}  // namespace vistrel
