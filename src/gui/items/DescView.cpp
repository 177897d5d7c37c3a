/*
 * Builds a web engine view around a locked-down page, used either to show a description or to
 * design it. TDescPage refuses every navigation except loads of the preview scheme in the main
 * frame. The constructor turns off scripts, plugins, prefetching and other features that reach
 * outward. In editable mode, filters on the render child, drops and the context menu raise Touched
 * whenever user input may have changed the text. A read-only view's menu offers only Copy and
 * Select All.
 */
#include "gui/items/DescView.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "gui/items/DescPreview.h"

namespace vistrel {

namespace {

// Stays on the editor's own pages: links of the description lead nowhere from here.
class TDescPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  // Link clicks are refused even when they point at the scheme, so only loads started from code
  // are accepted.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    return isMainFrame && type != NavigationTypeLinkClicked &&
           url.scheme() == QLatin1String(TDescPreview::kScheme);
  }
};

// Decides whether a key press may change text. Ctrl+B gives true through the Bold shortcut. Ctrl+C
// gives false, because Copy is not listed and Ctrl rules out typed text. Shift+A gives true,
// because its text "A" is printable.
bool IsEditingKey(const QKeyEvent* key) {
  for (auto edit :
       {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Paste,
        QKeySequence::Delete, QKeySequence::Bold, QKeySequence::Italic, QKeySequence::Underline})
    if (key->matches(edit)) return true;
  switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return true;
    default:
      break;
  }
  // Any other chord with Ctrl or Meta is treated as a shortcut, not typing, so it counts as no
  // edit.
  if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  return !text.isEmpty() && text.front().isPrint();
}

}  // namespace

TDescView::TDescView(QWebEngineProfile* profile, bool editable, QWidget* parent)
    : QWebEngineView(parent), FEditable(editable) {
  auto* page = new TDescPage(profile, this);
  QWebEngineSettings* s = page->settings();
  // The description's own scripts never run; the editor's run in a world of their own.
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  // Loading a page does not pull keyboard focus into the view.
  s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
  // A failed load shows nothing instead of the engine's error page.
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  setPage(page);
}

// Only editable views watch their children, so a read-only view never raises Touched from keys.
bool TDescView::event(QEvent* event) {
  // Keys reach the page's render widget, a child made when the page first shows.
  if (FEditable && event->type() == QEvent::ChildAdded)
    if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
      child->installEventFilter(this);
  return QWebEngineView::event(event);
}

bool TDescView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && IsEditingKey(static_cast<QKeyEvent*>(event)))
    Q_EMIT Touched();
  else if (event->type() == QEvent::InputMethod &&
           !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
    Q_EMIT Touched();
  else if (event->type() == QEvent::Drop)
    Q_EMIT Touched();
  // Events are only observed, never consumed: the base filter decides, so the page still receives
  // every key, input-method event and drop.
  return QWebEngineView::eventFilter(watched, event);
}

void TDescView::dropEvent(QDropEvent* event) {
  // Drops on the view itself count too, besides drops seen on the render child.
  if (FEditable) Q_EMIT Touched();
  QWebEngineView::dropEvent(event);
}

void TDescView::contextMenuEvent(QContextMenuEvent* event) {
  QList<QWebEnginePage::WebAction> wanted{QWebEnginePage::Copy, QWebEnginePage::SelectAll};
  if (FEditable)
    wanted = {QWebEnginePage::Undo, QWebEnginePage::Redo,  QWebEnginePage::Cut,
              QWebEnginePage::Copy, QWebEnginePage::Paste, QWebEnginePage::SelectAll};
  auto* menu = new QMenu(this);
  // The menu deletes itself once closed, so building a new one on each right-click does not pile
  // them up.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (QWebEnginePage::WebAction a : wanted) {
    QAction* action = pageAction(a);
    if (!action) continue;
    // Cut appears only in the editable list, so this separates Undo and Redo from the clipboard
    // actions.
    if (a == QWebEnginePage::Cut) menu->addSeparator();
    menu->addAction(action);
  }
  if (FEditable)
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
      // Copy and Select All leave the text as it is; every other entry of the editable menu may
      // change it.
      if (action != pageAction(QWebEnginePage::Copy) &&
          action != pageAction(QWebEnginePage::SelectAll))
        Q_EMIT Touched();
    });
  menu->popup(event->globalPos());
}

}  // namespace vistrel
