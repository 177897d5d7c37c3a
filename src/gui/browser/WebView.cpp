#include "gui/browser/WebView.h"

#include <QContextMenuEvent>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>

#include "web/ItemWeb.h"

namespace vistrel {

namespace {

// A shop page's alerts, questions and file pickers would stop the seller in the middle of
// browsing: they are answered "no" without a box, and the page goes on.
class TWebPage : public QWebEnginePage {
 public:
  TWebPage(QWebEngineProfile* profile, TWebView* view) : QWebEnginePage(profile, view), FView(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!TWebView::IsProgramLink(url))
      return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // Told after the engine is done with the request: the link may open a modal window.
    QMetaObject::invokeMethod(
        FView, [view = FView, url] { Q_EMIT view->ProgramLinkClicked(url); },
        Qt::QueuedConnection);
    return false;
  }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                const QString&) override {}
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    return {};
  }

 private:
  TWebView* FView;
};

}  // namespace

TWebView::TWebView(QWebEngineProfile* profile, QWidget* parent) : QWebEngineView(parent) {
  auto* page = new TWebPage(profile, this);
  // Left unanswered, the request falls to createWindow, which makes no window here; loading
  // the address in this page keeps its history, which adopting the new window's page would
  // lose.
  connect(page, &QWebEnginePage::newWindowRequested, this,
          [this, page](QWebEngineNewWindowRequest& request) {
            const QUrl url = request.requestedUrl();
            if (url.isEmpty()) return;
            page->load(url);
            Q_EMIT NewWindowOpened(url);
          });
  setPage(page);
}

bool TWebView::IsProgramLink(const QUrl& url) {
  return url.scheme() == QLatin1String("qrc") &&
         url.path().startsWith(QLatin1String(kProgramLinks));
}

void TWebView::contextMenuEvent(QContextMenuEvent* event) {
  const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
  const std::string id = request
                             ? TItemWeb::GetItemIdOfUrl(request->linkUrl().toString().toStdString())
                             : std::string();
  Q_EMIT RightClicked(QString::fromStdString(id), event->globalPos());
  if (id.empty())
    QWebEngineView::contextMenuEvent(event);
  else
    event->accept();
}

}  // namespace vistrel
