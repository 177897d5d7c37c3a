/*
 * Sets up and tears down what window tests share, checks how a window is laid out, and acts on
 * modal dialogs. TGuiFixture loads the resources, reads the installation values from the test
 * store's own folder and makes the Qt dispatcher the main thread; its destructor undoes the
 * dispatcher part. LayoutFaults goes through a window's widgets and skips those inside containers
 * that scroll or draw their own insides. It reports each size, overrun and sibling-overlap fault
 * as one line, using Describe and Rect to build it. RunWhenModal polls for the active modal widget
 * while a blocking trigger runs.
 */
#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitterHandle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include "core/InstallConfig.h"
#include "core/MainThread.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/DialogParts.h"

namespace vistrel::test {

TGuiFixture::TGuiFixture() {
  InitVistrelResources();
  // Installation values are read from the same temporary folder as the fresh Data.db, so no test
  // reads or writes a real installation.
  InstallConfig().Load(Data.Dir.Path());
  SetMainThread(&Dispatcher);
  // The engine draws nothing there; the browser the main window starts with has tests of its own,
  // under a display.
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    WorkWindowMakers().Web = nullptr;
}

// The dispatcher is shut down first, and only then is the main-thread hook cleared.
TGuiFixture::~TGuiFixture() {
  Dispatcher.Shutdown();
  SetMainThread(nullptr);
}

namespace {

// Containers whose insides scroll or are drawn by the container itself.
bool LooksAfterItsInsides(const QWidget* w) {
  // A QScrollArea is itself a QAbstractScrollArea, so it must be let through before the broader
  // check; otherwise nothing on its page would ever be examined.
  if (qobject_cast<const QScrollArea*>(w)) return false;
  return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QSplitterHandle*>(w) || w->inherits("QWebEngineView");
}

// A widget is examined only when no ancestor below `window` scrolls or draws its insides. The loop
// stops before `window`, so the final line also checks the direct parent in the case where that
// parent is the window itself.
bool Looked(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (LooksAfterItsInsides(p)) return false;
  return !(w->parentWidget() && LooksAfterItsInsides(w->parentWidget()));
}

// The later cast wins, but a widget is only one of these kinds. Example: an unnamed QPushButton
// showing "OK" is described as QPushButton "OK".
QString Describe(const QWidget* w) {
  QString text;
  if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) text = e->text();
  QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                           : w->objectName();
  if (!text.isEmpty()) name += QStringLiteral(" \"") + text + QStringLiteral("\"");
  return name;
}

// Example: QRect(10, 20, 30, 40) gives "10,20 30x40".
QString Rect(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

QStringList LayoutFaults(QWidget* window) {
  QStringList faults;
  QList<QWidget*> shown;
  // findChildren is recursive, so every descendant is visited once, not only the direct children.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // A folded pane is still shown, at no size.
    if (w->isWindow() || !w->isVisible() || w->width() <= 0 || w->height() <= 0 ||
        !Looked(w, window))
      continue;
    // Only widgets that pass the filters are kept for the overlap pass below.
    shown << w;
    const int width = w->width();
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (!l->wordWrap() && !l->text().isEmpty() && l->sizeHint().width() > width)
        faults << QStringLiteral("%1 is %2 wide, its text needs %3")
                      .arg(Describe(w))
                      .arg(width)
                      .arg(l->sizeHint().width());
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
               qobject_cast<QPushButton*>(w)) {
      // The minimum size hint must fit exactly, while the full size hint gets 8 pixels of slack. A
      // button 100 wide passes with a hint of 108 and fails with 109.
      if (w->minimumSizeHint().width() > width || w->sizeHint().width() > width + 8)
        faults << QStringLiteral("%1 is %2 wide, it needs %3")
                      .arg(Describe(w))
                      .arg(width)
                      .arg(w->sizeHint().width());
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // Addresses and paths scroll; short values (tags, numbers, names) must show whole.
      if (!e->text().isEmpty() && e->text().size() <= 16 && TextFieldWidth(e, e->text()) > width)
        faults << QStringLiteral("%1 is %2 wide, its value needs %3")
                      .arg(Describe(w))
                      .arg(width)
                      .arg(TextFieldWidth(e, e->text()));
    } else if (qobject_cast<QAbstractSpinBox*>(w)) {
      if (w->minimumSizeHint().width() > width)
        faults << QStringLiteral("%1 is %2 wide, its values need %3")
                      .arg(Describe(w))
                      .arg(width)
                      .arg(w->minimumSizeHint().width());
    }
    // Skipped when the parent is the window itself or a tool bar. Also skipped when the parent is
    // the viewport directly under a QScrollArea, which is where the scroll area's page sits.
    QWidget* parent = w->parentWidget();
    // A scroll area's page may be larger than its view; a tool bar hides what does not fit.
    if (parent && parent != window && !qobject_cast<QToolBar*>(parent) &&
        !(parent->parentWidget() && qobject_cast<QScrollArea*>(parent->parentWidget())) &&
        !parent->rect().contains(w->geometry()))
      faults << QStringLiteral("%1 at %2 reaches out of %3 (%4)")
                    .arg(Describe(w), Rect(w->geometry()), Describe(parent), Rect(parent->rect()));
  }
  // Each unordered pair of kept widgets is compared once, and only siblings count. Widgets that
  // merely touch, like (0,0,10,10) and (10,0,10,10), have an empty intersection and are not
  // reported.
  for (int i = 0; i < shown.size(); ++i)
    for (int j = i + 1; j < shown.size(); ++j) {
      const QWidget *a = shown[i], *b = shown[j];
      if (a->parentWidget() != b->parentWidget()) continue;
      const QRect both = a->geometry() & b->geometry();
      if (both.width() > 0 && both.height() > 0)
        faults << QStringLiteral("%1 at %2 overlaps %3 at %4")
                      .arg(Describe(a), Rect(a->geometry()), Describe(b), Rect(b->geometry()));
    }
  return faults;
}

// The style sheet and font are saved in the initialisers before UseCjkFont and ApplyTheme change
// them, so the destructor can put them back.
TProgramLook::TProgramLook() : FSheet(qApp->styleSheet()), FFont(QApplication::font()) {
  UseCjkFont();
  ApplyTheme(QStringLiteral("Emerald Light Slate"));
}

TProgramLook::~TProgramLook() {
  qApp->setStyleSheet(FSheet);
  QApplication::setFont(FFont);
}

QList<QSize> ScreenSizes() { return {QSize(800, 600), QSize(1024, 768), QSize(1280, 800)}; }

std::vector<std::string> BoxTexts(const TRecordingDialogs& dialogs) {
  std::vector<std::string> texts;
  for (const auto& b : dialogs.Boxes) texts.push_back(b.text);
  return texts;
}

// The timer has to be running before `trigger`, because the trigger blocks inside the dialog's own
// event loop and that loop is what fires the timer. Ticks come every 10 ms, and `act` is no longer
// called once it has answered true. After 300 ticks (about 3 s), whatever modal widget is active
// gets closed on each tick. If `trigger` opens nothing, it returns at once and the timer dies with
// the function.
void RunWhenModal(const std::function<void()>& trigger, const std::function<bool(QWidget*)>& act) {
  QTimer timer;
  int tries = 0;
  bool done = false;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!done && modal) done = act(modal);
    if (++tries > 300 && modal) modal->close();
  });
  timer.start();
  trigger();
}

}  // namespace vistrel::test
