#pragma once
#include <QWebEngineView>

class QWebEngineProfile;

namespace vistrel {

// The browser's view: its page shows no dialog box of its own, opens what asks for a new
// window in this same view, and a right click on an item link offers the item instead of the
// engine's menu.
class TWebView : public QWebEngineView {
  Q_OBJECT
 public:
  // The program's own pages link to its windows with "qrc:" + kProgramLinks + "keys" and the
  // like: a resource the engine reads anyway, so the link reaches the page's navigation check.
  static constexpr const char* kProgramLinks = "/guide/open/";
  static bool IsProgramLink(const QUrl& url);

  TWebView(QWebEngineProfile* profile, QWidget* parent = nullptr);

 Q_SIGNALS:
  // A right click; `itemId` is the item of the link under the mouse, or empty when that is no
  // item link, and then the engine's own menu follows.
  void RightClicked(const QString& itemId, const QPoint& globalPos);
  // A page asked for a new window; `url` loads in this view instead.
  void NewWindowOpened(const QUrl& url);
  // A link of the program's own pages (IsProgramLink) was followed; the page stays.
  void ProgramLinkClicked(const QUrl& url);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace vistrel
