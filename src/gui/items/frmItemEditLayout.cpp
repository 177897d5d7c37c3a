// The controls of TfrmItemEdit and how they are arranged.
#include <QAction>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include "gui/items/DescPreview.h"
#include "gui/items/DescView.h"
#include "gui/items/FindBar.h"
#include "gui/items/PageControl.h"
#include "gui/items/SourceEditor.h"
#include "gui/items/frmItemEdit.h"
#include "gui/widgets/Appearance.h"

// The editor's own pictures, compiled into this static library, join the program's icons.
static void InitItemResources() { Q_INIT_RESOURCE(items); }

namespace vistrel {

namespace {

// Fixed height in pixels for rztlbrSyn, so the tool bar keeps its size however the window is
// resized.
constexpr int kToolBarHeight = 29;

// Adds a tab to tabs and gives the new page a vertical layout with no margins and no spacing. The
// callers later add widgets through page->layout(), so they rely on this layout being present.
QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* page = new QWidget(tabs);
  page->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabs->addTab(page, caption);
  return page;
}

// Appends a tool button that shows its text beside its icon. The icon is looked up with
// ResourceIcon(icon), so the item resources must already be registered.
QToolButton* ToolButton(QToolBar* bar, const char* name, const QString& caption, const char* icon) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setIcon(ResourceIcon(icon));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->addWidget(b);
  return b;
}

}  // namespace

// Builds the editor window's fixed-height tool bar and a four-tab page control under it. The
// design and preview tabs get no widget here, because EnsureView fills them the first time they
// are needed. The source and export tabs are filled at once. It must run before CreateShortcuts,
// which uses btnSave, rztbshtCode and FindBar.
void TfrmItemEdit::CreateLayout() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  rztlbrSyn = new QToolBar(this);
  rztlbrSyn->setObjectName(QStringLiteral("rztlbrSyn"));
  rztlbrSyn->setFixedHeight(kToolBarHeight);
  rztlbrSyn->setIconSize(QSize(16, 16));
  // A function-local static runs InitItemResources only once per process, on the first
  // CreateLayout, before ToolButton asks for the "save" and "reset" icons.
  static const bool resources = (InitItemResources(), true);
  (void)resources;
  btnSave = ToolButton(rztlbrSyn, "btnSave", QStringLiteral("保存修改"), "save");
  btnSave->setToolTip(QStringLiteral("保存修改 (Ctrl+S)"));
  btnRefresh = ToolButton(rztlbrSyn, "btnRefresh", QStringLiteral("重新载入"), "reset");
  btnRefresh->setToolTip(QStringLiteral("放弃未保存的修改，回到上次保存的描述"));
  connect(btnSave, &QToolButton::clicked, this, &TfrmItemEdit::btnSaveClick);
  connect(btnRefresh, &QToolButton::clicked, this, &TfrmItemEdit::btnRefreshClick);
  layout->addWidget(rztlbrSyn);

  PCShow = new TPageControl(this);
  PCShow->setObjectName(QStringLiteral("PCShow"));
  PCShow->setAccessibleName(QStringLiteral("宝贝描述页面"));
  PCShow->setTabShape(QTabWidget::Rounded);
  PCShow->setDocumentMode(true);
  rztbshtDesig = Page(PCShow, "rztbshtDesig", QStringLiteral("设计"));
  rztbshtCode = Page(PCShow, "rztbshtCode", QStringLiteral("源码"));
  rztbshtPreview = Page(PCShow, "rztbshtPreview", QStringLiteral("预览"));
  rztbshtExport = Page(PCShow, "rztbshtExport", QStringLiteral("导出效果"));
  // A stretch of 1 gives the page control all the height the tool bar does not use.
  layout->addWidget(PCShow, 1);

  syndtCode = new TSourceEditor(rztbshtCode);
  syndtCode->setObjectName(QStringLiteral("syndtCode"));
  syndtCode->setAccessibleName(QStringLiteral("源码"));
  // The find bar works on syndtCode. It is added after the editor, so it sits below it on the
  // source page.
  FindBar = new TFindBar(syndtCode, rztbshtCode);
  rztbshtCode->layout()->addWidget(syndtCode);
  rztbshtCode->layout()->addWidget(FindBar);

  lblExport = new QLabel(rztbshtExport);
  lblExport->setObjectName(QStringLiteral("lblExport"));
  lblExport->setWordWrap(true);
  lblExport->setContentsMargins(6, 4, 6, 4);
  syndtExport = new TSourceEditor(rztbshtExport);
  syndtExport->setObjectName(QStringLiteral("syndtExport"));
  syndtExport->setAccessibleName(QStringLiteral("导出效果"));
  syndtExport->setReadOnly(true);
  syndtExport->setCaretLineVisible(false);
  // With the editor as the label's buddy, a mnemonic in the label text moves focus to the
  // read-only export editor.
  lblExport->setBuddy(syndtExport);
  rztbshtExport->layout()->addWidget(lblExport);
  rztbshtExport->layout()->addWidget(syndtExport);

  // The window opens on the source.
  PCShow->setCurrentIndex(kCode);
}

// Each shortcut is an action with WidgetWithChildrenShortcut on a scope widget, so it fires only
// while focus is inside that widget. Save works anywhere in the window. Find, replace, go-to-line
// and find next/previous work only on the source page.
void TfrmItemEdit::CreateShortcuts() {
  auto add = [this](QWidget* scope, const QKeySequence& keys, auto handler) {
    auto* action = new QAction(scope);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, handler);
    scope->addAction(action);
  };
  // Save goes through btnSave->click(), which does nothing while the button is disabled. The
  // shortcut therefore follows the button's state.
  add(this, QKeySequence::Save, [this] { btnSave->click(); });
  add(rztbshtCode, QKeySequence::Find, [this] { FindBar->Open(TFindBar::TMode::Find); });
  add(rztbshtCode, QKeySequence(Qt::CTRL | Qt::Key_H),
      [this] { FindBar->Open(TFindBar::TMode::Replace); });
  add(rztbshtCode, QKeySequence(Qt::CTRL | Qt::Key_G),
      [this] { FindBar->Open(TFindBar::TMode::GoToLine); });
  add(rztbshtCode, QKeySequence::FindNext, [this] { FindBar->FindNext(); });
  add(rztbshtCode, QKeySequence::FindPrevious, [this] { FindBar->FindPrevious(); });
}

// Returns the design view for kDesign and the preview view for any other page, and creates it on
// first use. view is a reference to the member pointer, so the assignment below stores the new
// view in embdwbDsg or embdwbShow.
TDescView* TfrmItemEdit::EnsureView(int page) {
  const bool editable = page == kDesign;
  TDescView*& view = editable ? embdwbDsg : embdwbShow;
  if (view) return view;
  QWidget* sheet = editable ? rztbshtDesig : rztbshtPreview;
  // The web engine starts with the first web page, not with the window.
  if (!FPreview) FPreview = std::make_unique<TDescPreview>();
  view = new TDescView(FPreview->Profile(), editable, sheet);
  view->setObjectName(editable ? QStringLiteral("embdwbDsg") : QStringLiteral("embdwbShow"));
  view->setAccessibleName(editable ? QStringLiteral("设计") : QStringLiteral("预览"));
  sheet->layout()->addWidget(view);
  // Only the design page records readiness. PageLoaded is emitted only for a load that succeeded,
  // so a failed load leaves FDsgReady false and emits nothing.
  connect(view, &QWebEngineView::loadFinished, this, [this, page](bool ok) {
    if (page == kDesign) FDsgReady = ok;
    if (ok) Q_EMIT PageLoaded(page);
  });
  if (editable)
    connect(view, &TDescView::Touched, this, [this] {
      // The first touch sets FDsgTouched and refreshes the caption. Later touches return at once
      // while the flag stays set.
      if (FDsgTouched) return;
      FDsgTouched = true;
      UpdateCaption();
    });
  return view;
}

}  // namespace vistrel
