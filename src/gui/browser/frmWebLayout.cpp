// The controls of TfrmWeb and how they are arranged.
#include <QCompleter>
#include <QHBoxLayout>
#include <QShortcut>
#include <QStringListModel>
#include <QVBoxLayout>

#include "gui/browser/WebProfile.h"
#include "gui/browser/WebView.h"
#include "gui/browser/frmWeb.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/DialogParts.h"

// The browser's own pictures, compiled into this static library, join the program's icons.
static void InitBrowserResources() { Q_INIT_RESOURCE(browser); }

namespace vistrel {

namespace {
constexpr int kToolBarHeight = 25;
constexpr const char* kOpenHint = "开打网页";
}  // namespace

void TfrmWeb::CreateLayout() {
  // The static local runs the registration once however many tabs are made; the registering
  // function sits outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
  static const bool resources = (InitBrowserResources(), true);
  (void)resources;
  auto* layout = new QVBoxLayout(this);
  // No margins or spacing, so the page fills the window's width under the toolbar and address row.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  rztlbr1 = new QToolBar(this);
  rztlbr1->setObjectName(QStringLiteral("rztlbr1"));
  rztlbr1->setFixedHeight(kToolBarHeight);
  rztlbr1->setIconSize(QSize(16, 16));
  // Stops the toolbar from offering a context menu of its own.
  rztlbr1->setContextMenuPolicy(Qt::PreventContextMenu);
  const QString open = QString::fromUtf8(kOpenHint);
  constexpr auto kIconOnly = TToolButtonLook::IconOnly;
  btnGoTb = AddToolButton(rztlbr1, "btnGoTb", QStringLiteral("主页"), "home",
                          Bound(this, &TfrmWeb::btnGoTbClick), kIconOnly);
  btnP = AddToolButton(rztlbr1, "btnP", QStringLiteral("后退"), "back",
                       Bound(this, &TfrmWeb::btnPClick), kIconOnly, open);
  btnN = AddToolButton(rztlbr1, "btnN", QStringLiteral("前进"), "forward",
                       Bound(this, &TfrmWeb::btnNClick), kIconOnly, open);
  btnC = AddToolButton(rztlbr1, "btnC", QStringLiteral("停止"), "stop",
                       Bound(this, &TfrmWeb::btnCClick), kIconOnly, open);
  btnR = AddToolButton(rztlbr1, "btnR", QStringLiteral("刷新"), "refresh",
                       Bound(this, &TfrmWeb::btnRClick), kIconOnly, open);
  rztlbr1->addSeparator();
  rztlbr1->addSeparator();
  btnAdd = AddToolButton(rztlbr1, "btnAdd", QStringLiteral("添加宝贝下载"), "add",
                         Bound(this, &TfrmWeb::btnAddClick), kIconOnly);
  layout->addWidget(rztlbr1);

  pnl1 = new QWidget(this);
  pnl1->setObjectName(QStringLiteral("pnl1"));
  auto* addressRow = new QHBoxLayout(pnl1);
  addressRow->setContentsMargins(2, 2, 2, 2);
  addressRow->setSpacing(2);
  idrsAddr = new QLineEdit(pnl1);
  idrsAddr->setObjectName(QStringLiteral("idrsAddr"));
  idrsAddr->setAccessibleName(QStringLiteral("地址"));
  idrsAddr->setClearButtonEnabled(false);
  // Ctrl+L: to the address, ready to type over it; F5: the page again. Only the browser in view
  // answers (a hidden tab's keys are off).
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this, [this] {
    idrsAddr->setFocus(Qt::ShortcutFocusReason);
    idrsAddr->selectAll();
  });
  new QShortcut(QKeySequence(Qt::Key_F5), this, [this] { btnRClick(); });
  // Starts generic; the page's iconChanged replaces it with the site's icon.
  FSiteIcon = idrsAddr->addAction(ResourceIcon("web"), QLineEdit::LeadingPosition);
  FSiteIcon->setObjectName(QStringLiteral("actSiteIcon"));
  actHistory = idrsAddr->addAction(ResourceIcon("arrow-down"), QLineEdit::TrailingPosition);
  actHistory->setObjectName(QStringLiteral("actHistory"));
  actHistory->setToolTip(QStringLiteral("访问过的网址"));
  connect(actHistory, &QAction::triggered, this, &TfrmWeb::ShowHistory);
  // Completion as one types: every visited address holding the typed text, newest first.
  FCompleter = new QCompleter(FProfile->Visited(), idrsAddr);
  FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
  FCompleter->setFilterMode(Qt::MatchContains);
  FCompleter->setCompletionMode(QCompleter::PopupCompletion);
  FCompleter->setMaxVisibleItems(12);
  idrsAddr->setCompleter(FCompleter);
  // A pick may also fire returnPressed for the same address; Go drops the repeat while that go is
  // waiting.
  connect(FCompleter, qOverload<const QString&>(&QCompleter::activated), this,
          [this](const QString& address) { Go(QUrl::fromUserInput(address)); });
  connect(idrsAddr, &QLineEdit::returnPressed, this, &TfrmWeb::btnGoClick);
  addressRow->addWidget(idrsAddr, 1);
  btnGo = new QToolButton(pnl1);
  btnGo->setObjectName(QStringLiteral("btnGo"));
  btnGo->setIcon(ResourceIcon("go"));
  btnGo->setAutoRaise(true);
  btnGo->setToolTip(open);
  btnGo->setAccessibleName(QStringLiteral("转到"));
  connect(btnGo, &QToolButton::clicked, this, &TfrmWeb::btnGoClick);
  addressRow->addWidget(btnGo);
  layout->addWidget(pnl1);

  // Must exist before the constructor makes Downloads and connects the view, both of which use its
  // page.
  WebBrowser = new TWebView(FProfile->Profile(), this);
  WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
  WebBrowser->setAccessibleName(QStringLiteral("网页"));
  layout->addWidget(WebBrowser, 1);

  pmTool = new QMenu(this);
  pmTool->setObjectName(QStringLiteral("pmTool"));
  // Reached only through pmTool, which RightClicked pops up for item links.
  N1 = pmTool->addAction(ResourceIcon("add"), QStringLiteral("增加到下载"));
  N1->setObjectName(QStringLiteral("N1"));
  connect(N1, &QAction::triggered, this, &TfrmWeb::N1Click);
}

}  // namespace vistrel
