/*
 * Builds the main window and runs its own commands. The constructor creates actions, toolbar, menu
 * and work area in that order, since the toolbar and menu reuse the actions. Work windows come
 * from the WorkWindowMakers() table and open in PCMain's tabs. The single-instance ones are kept
 * in QPointer fields, which turn null when a window is destroyed, so the next request makes a new
 * one. The window is MyComm's log sink for its lifetime, and database compaction runs on a
 * TBackgroundCall whose result comes back through shared state.
 */
#include "gui/main/frmMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include "core/MyComm.h"
#include "core/UserDialogs.h"
#include "core/dmData.h"
#include "store/FirstStart.h"
#include "gui/browser/frmWeb.h"
#include "gui/items/frmItemEdit.h"
#include "gui/keys/frmSetAppKey.h"
#include "gui/main/HelpPage.h"
#include "gui/main/TabSheet.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/rules/frmSetSys.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/SizePanel.h"
#include "gui/widgets/WindowState.h"
#include "gui/widgets/WorkWindow.h"

namespace vistrel {

// Set by the constructor; the QPointer turns null once the window is destroyed, so every user must
// test it.
QPointer<TfrmMain> frmMain;

namespace {
constexpr const char* kNotYet = "尚未提供";
// The splitter gets {kClientHeight, kLogHeight}, i.e. {548, 77}, and shares whatever height it
// really has in that ratio.
constexpr int kLogHeight = 77;
constexpr int kStatusHeight = 19;
}  // namespace

QString HelpAddress() {
  // Trimmed, so a value of only spaces counts as empty and the built-in help is used; it is also
  // empty without MyComm.
  return QString::fromStdString(MyComm ? MyComm->cHelpUrl : std::string()).trimmed();
}

QString InstalledHelpFile() {
  // Relative to the executable: a program in /usr/bin resolves to
  // /usr/share/doc/vistrel/README.md.gz once cleanPath removes the "..".
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../share/doc/vistrel/README.md.gz"));
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Vistrel"));
  setWindowIcon(ResourceIcon("vistrel"));
  CreateActions();
  CreateToolBar();
  CreateMenu();
  CreateWorkArea();
  resize(kClientWidth, kClientHeight);
  // Centred after resize, so rect() already has the final size; skipped when there is no screen.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  TWindowState::Remember(this, QStringLiteral("frmMain"), TRemember::SizeAndParts);
  // Published and registered as log sink only once fully built, so no log line reaches a half-made
  // window.
  frmMain = this;
  if (MyComm) MyComm->SetLogSink(this);
}

TfrmMain::~TfrmMain() {
  // Unregisters before the log pane is destroyed with the window, so MyComm does not write to a
  // dead sink.
  if (MyComm) MyComm->SetLogSink(nullptr);
}

void TfrmMain::CreateActions() {
  const TWorkWindowMakers& makers = WorkWindowMakers();
  // Each action is owned by the window. One without a maker is disabled and carries the hint, and
  // a null handler leaves it unconnected for the caller to wire, as actExit is.
  auto make = [this](const char* name, const char* caption, int image, bool available,
                     void (TfrmMain::*handler)()) {
    auto* a = new QAction(MainImage(image), QString::fromUtf8(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(available);
    if (!available) {
      a->setToolTip(QString::fromUtf8(kNotYet));
      a->setStatusTip(QString::fromUtf8(kNotYet));
    }
    if (handler) connect(a, &QAction::triggered, this, handler);
    return a;
  };
  // Availability is read from the makers table as it stands when the window is built.
  actItemLoad =
      make("actItemLoad", "宝贝下载", 9, bool(makers.ItemLoad), &TfrmMain::actItemLoadExecute);
  actItemMeg =
      make("actItemMeg", "宝贝管理", 3, bool(makers.ItemMeg), &TfrmMain::actItemMegExecute);
  actSetAppKey = make("actSetAppKey", "淘宝接口设置", 1, true, &TfrmMain::actSetAppKeyExecute);
  actOwnShops =
      make("actOwnShops", "我的店铺", 14, bool(makers.OwnShops), &TfrmMain::actOwnShopsExecute);
  actOpenWeb = make("actOpenWeb", "浏览器", 6, bool(makers.Web), &TfrmMain::actOpenWebExecute);
  actItemEdit =
      make("actItemEdit", "宝贝详情", 2, bool(makers.ItemEdit), &TfrmMain::actItemEditExecute);
  actSetSys = make("actSetSys", "参数设置", 5, true, &TfrmMain::actSetSysExecute);
  actHelp = make("actHelp", "使用帮助", 13, true, &TfrmMain::actHelpExecute);
  actExit = make("actExit", "退出系统", 0, true, nullptr);
  actCompact = make("actCompact", "压缩数据库", 5, true, &TfrmMain::actCompactExecute);
  FCompactCall = new TBackgroundCall(this);
  connect(FCompactCall, &TBackgroundCall::Finished, this, &TfrmMain::CompactEnded);
  // Exit only asks the window to close, so closeEvent still gets its say.
  connect(actExit, &QAction::triggered, this, &QWidget::close);
  // Keys a seller expects of a tabbed program; each asks as its button or menu entry does.
  actHelp->setShortcut(QKeySequence(Qt::Key_F1));
  actExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  actCloseTab = make("actCloseTab", "关闭标签页", -1, true, &TfrmMain::PCMainClose);
  actCloseTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
}

void TfrmMain::CreateToolBar() {
  ToolBar = addToolBar(QStringLiteral("ToolBar"));
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setIconSize(QSize(18, 18));
  ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  // Fixed in place, with no context menu and a disabled toggle action, so the user cannot hide the
  // toolbar.
  ToolBar->toggleViewAction()->setEnabled(false);
  btnSetSys = AddToolButton(ToolBar, "btnSetSys", actSetSys, TToolButtonLook::TextUnderIcon);
  ToolBar->addSeparator();
  btnOpenWeb = AddToolButton(ToolBar, "btnOpenWeb", actOpenWeb, TToolButtonLook::TextUnderIcon);
  ToolBar->addSeparator();
  btnItemLoad = AddToolButton(ToolBar, "btnItemLoad", actItemLoad, TToolButtonLook::TextUnderIcon);
  // This button triggers actItemMeg.
  btnItemEdit = AddToolButton(ToolBar, "btnItemEdit", actItemMeg, TToolButtonLook::TextUnderIcon);
  btnOwnShops = AddToolButton(ToolBar, "btnOwnShops", actOwnShops, TToolButtonLook::TextUnderIcon);
  ToolBar->addSeparator();
  btnExit = AddToolButton(ToolBar, "btnExit", actExit, TToolButtonLook::TextUnderIcon);
}

void TfrmMain::CreateMenu() {
  QMenu* sys = menuBar()->addMenu(QStringLiteral("系统设置(&S)"));
  sys->addAction(actSetAppKey);
  sys->addAction(actOwnShops);
  sys->addAction(actCompact);
  sys->addSeparator();
  sys->addAction(actHelp);
  sys->addSeparator();
  sys->addAction(actCloseTab);
  sys->addAction(actExit);
}

void TfrmMain::CreateWorkArea() {
  SPLog = new TSizePanel(this);
  SPLog->setObjectName(QStringLiteral("SPLog"));

  // The work area stays when PCMain hides, so the log keeps its height.
  WorkArea = new QWidget(SPLog);
  auto* workLayout = new QVBoxLayout(WorkArea);
  workLayout->setContentsMargins(2, 2, 2, 0);
  PCMain = new QTabWidget(WorkArea);
  PCMain->setObjectName(QStringLiteral("PCMain"));
  PCMain->setTabsClosable(true);
  PCMain->setElideMode(Qt::ElideRight);
  PCMain->setIconSize(QSize(16, 16));
  PCMain->tabBar()->installEventFilter(this);
  PCMain->hide();
  workLayout->addWidget(PCMain);
  // Each tab change moves the visible close button to the new active tab and refits its window.
  connect(PCMain, &QTabWidget::currentChanged, this, [this] {
    ShowOnlyActiveCloseButton();
    FitActiveForm();
  });
  // The requested index is dropped; PCMainClose works on the active tab.
  connect(PCMain, &QTabWidget::tabCloseRequested, this, [this] { PCMainClose(); });

  auto* logBox = new QGroupBox(QStringLiteral("系统日志"), SPLog);
  logBox->setObjectName(QStringLiteral("grpLog"));
  auto* logLayout = new QVBoxLayout(logBox);
  logLayout->setContentsMargins(4, 2, 4, 4);
  redtLog = new TLogPane(logBox);
  redtLog->setObjectName(QStringLiteral("redtLog"));
  QFont logFont = redtLog->font();
  // Tahoma comes first, then a CJK family when CjkFontFamily finds one, so Chinese log text falls
  // back to a font that has the glyphs.
  QStringList families{QStringLiteral("Tahoma")};
  if (QString cjk = CjkFontFamily(); !cjk.isEmpty()) families << cjk;
  logFont.setFamilies(families);
  redtLog->setFont(logFont);
  redtLog->setContextMenuPolicy(Qt::CustomContextMenu);
  N6 = new QAction(ResourceIcon("clear"), QStringLiteral("清空"), this);
  N6->setObjectName(QStringLiteral("N6"));
  connect(N6, &QAction::triggered, redtLog, &TLogPane::Clear);
  pmLog = new QMenu(this);
  pmLog->setObjectName(QStringLiteral("pmLog"));
  pmLog->addAction(N6);
  connect(redtLog, &QWidget::customContextMenuRequested, this, &TfrmMain::ShowLogMenu);
  logLayout->addWidget(redtLog);

  SPLog->addWidget(WorkArea);
  SPLog->addWidget(logBox);
  // The work area cannot collapse, and with stretch 1 against 0 it takes all growth while the log
  // keeps its height.
  SPLog->setCollapsible(0, false);
  SPLog->setStretchFactor(0, 1);
  SPLog->setStretchFactor(1, 0);
  SPLog->setSizes({kClientHeight, kLogHeight});
  connect(SPLog, &QSplitter::splitterMoved, this, [this] { FitActiveForm(); });
  setCentralWidget(SPLog);

  rzstspnSt = new QLabel(this);
  rzstspnSt->setObjectName(QStringLiteral("rzstspnSt"));
  statusBar()->addWidget(rzstspnSt, 1);
  // Fixed at kStatusHeight + 4, i.e. 19 + 4 = 23 pixels.
  statusBar()->setFixedHeight(kStatusHeight + 4);
  statusBar()->setSizeGripEnabled(true);
}

void TfrmMain::ShowLogMenu(const QPoint& pos) {
  // For a scroll area the requested position is in viewport coordinates, hence the mapping through
  // viewport().
  pmLog->popup(redtLog->viewport()->mapToGlobal(pos));
}

// FormatLogLine adds the time prefix; WriteLog, also the ILogSink entry MyComm calls, hands the
// line to the pane.
void TfrmMain::WLog(const QString& logStr) { WriteLog(FormatLogLine(logStr.toStdString())); }

void TfrmMain::WriteLog(const std::string& line) { redtLog->AddLine(QString::fromStdString(line)); }

void TfrmMain::actItemLoadExecute() {
  // Made once and reused while it lives; without a maker the click does nothing.
  if (!frmItemLoad && WorkWindowMakers().ItemLoad) frmItemLoad = WorkWindowMakers().ItemLoad(*this);
  if (frmItemLoad) ShowFormTab(frmItemLoad);
}

void TfrmMain::actItemMegExecute() {
  if (!frmItemMeg && WorkWindowMakers().ItemMeg) frmItemMeg = WorkWindowMakers().ItemMeg(*this);
  if (frmItemMeg) ShowFormTab(frmItemMeg);
}

void TfrmMain::actSetAppKeyExecute() {
  if (!frmSetAppKey) frmSetAppKey = new TfrmSetAppKey();
  ShowFormTab(frmSetAppKey);
}

void TfrmMain::actOwnShopsExecute() {
  if (!frmOwnShops && WorkWindowMakers().OwnShops) frmOwnShops = WorkWindowMakers().OwnShops(*this);
  if (frmOwnShops) ShowFormTab(frmOwnShops);
}

void TfrmMain::actOpenWebExecute() { OpenWeb(); }

// Unlike the single-instance windows, each call makes a new browser; it is titled before
// ShowFormTab gets it.
QWidget* TfrmMain::OpenWeb() {
  if (!WorkWindowMakers().Web) return nullptr;
  QWidget* web = WorkWindowMakers().Web(*this);
  if (web) {
    web->setWindowTitle(QStringLiteral("空白页"));
    ShowFormTab(web);
  }
  return web;
}

void TfrmMain::actItemEditExecute() {
  if (!WorkWindowMakers().ItemEdit) return;
  // An empty num_iid opens an editor for no item, and each click makes a new one.
  if (QWidget* edit = WorkWindowMakers().ItemEdit(QString())) ShowFormTab(edit);
}

void TfrmMain::actSetSysExecute() {
  // Modal: exec runs a nested event loop, and the dialog is destroyed when the call returns.
  TfrmSetSys dialog(this);
  dialog.exec();
}

// The program's own help in a browser tab; an installation's HelpUrl instead when it names one.
void TfrmMain::actHelpExecute() {
  const QString address = HelpAddress();
  QString missing;
  // The resource is read only when no address is configured; with an address the html stays empty.
  const QString html = address.isEmpty() ? HelpHtml(&missing) : QString();
  if (address.isEmpty() && html.isEmpty()) {
    ShowMeg(1, "无法打开使用帮助：" + missing.toStdString() + "。");
    return;
  }
  // Null both when there is no Web maker and when its widget is not a TfrmWeb; either way the
  // message names the installed guide.
  auto* web = qobject_cast<TfrmWeb*>(OpenWeb());
  if (!web) {
    ShowMeg(1, "无法打开使用帮助：程序没有可用的内置浏览器。帮助内容也安装在 " +
                   InstalledHelpFile().toStdString() + "。");
    return;
  }
  if (address.isEmpty())
    web->ShowHelp(html);
  else
    web->Go(QUrl::fromUserInput(address));
}

void TfrmMain::actCompactExecute() {
  // A click while a compaction runs, or with no database, is ignored.
  if (FCompactCall->Busy() || !dmData) return;
  // The compaction holds the file's write lock until it ends; a download or an export would
  // wait for it on this thread.
  for (int i = 0; i < PCMain->count(); ++i) {
    const TTabSheet* sheet = Sheet(i);
    // A tab whose form is not a TWorkWindow never blocks the compaction.
    const auto* work = sheet ? qobject_cast<const TWorkWindow*>(sheet->Form()) : nullptr;
    if (work && work->Busy()) {
      ShowMeg(1, "请先停止下载和导出任务，再压缩数据库！");
      return;
    }
  }
  // Stays disabled until CompactEnded, which re-enables it whatever the outcome.
  actCompact->setEnabled(false);
  WLog(QStringLiteral("正在压缩数据库..."));
  FCompactor = std::make_shared<TDataCompactor>(dmData->DataFile());
  FCompacted = std::make_shared<bool>(false);
  // The worker captures its own shared_ptr copies, so its compactor and flag stay alive even if
  // the fields are reset first; CompactEnded reads the same objects through the fields.
  FCompactCall->Start([compactor = FCompactor, ok = FCompacted] { *ok = compactor->Compact(); });
}

void TfrmMain::CompactEnded() {
  actCompact->setEnabled(true);
  // A Finished with no compactor from actCompactExecute has nothing to report.
  if (!FCompactor) return;
  // Sizes are shown in MiB to one decimal: 52428800 bytes shows as 50.0.
  constexpr double kMiB = 1024.0 * 1024.0;
  if (*FCompacted)
    WLog(QStringLiteral("压缩数据库完成：%1 MB → %2 MB")
             .arg(double(FCompactor->BytesBefore()) / kMiB, 0, 'f', 1)
             .arg(double(FCompactor->BytesAfter()) / kMiB, 0, 'f', 1));
  else
    WLog(QStringLiteral("压缩数据库失败：") + QString::fromStdString(FCompactor->LastError()));
  FCompactor.reset();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Runs only once, so showing the window again after it was hidden opens no further browser tab.
  if (FShownOnce) return;
  FShownOnce = true;
  // The program starts with one browser tab; until the seller has a key or an item, it shows
  // the guide.
  if (!btnOpenWeb->isEnabled()) return;
  // Clicking goes the way a user's click would, through actOpenWeb to a new browser tab.
  btnOpenWeb->click();
  auto* sheet = qobject_cast<TTabSheet*>(PCMain->currentWidget());
  auto* web = sheet ? qobject_cast<TfrmWeb*>(sheet->Form()) : nullptr;
  // The guide needs the current tab to hold a TfrmWeb and a database that IsFirstStart judges new.
  if (web && dmData && IsFirstStart(*dmData)) web->ShowGuide();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Refit after the base class has handled the new size.
  FitActiveForm();
}

}  // namespace vistrel
