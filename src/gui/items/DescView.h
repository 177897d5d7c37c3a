#pragma once
#include <QWebEngineView>

class QWebEngineProfile;

namespace vistrel {

// A page of the item editor that shows a description: no scripts of the description, no
// navigation away from it, no new windows, and a context menu of editing actions only. An
// editable view (the designer) reports each user action that may have changed its text.
class TDescView : public QWebEngineView {
  Q_OBJECT
 public:
  TDescView(QWebEngineProfile* profile, bool editable, QWidget* parent = nullptr);

  bool Editable() const { return FEditable; }

 Q_SIGNALS:
  // A key, an input-method text, a drop or a menu action that may have edited the page.
  void Touched();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool FEditable;
};

}  // namespace vistrel
