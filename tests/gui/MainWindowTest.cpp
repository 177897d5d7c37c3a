/*
 * Drives the main window TfrmMain under Qt Test, with fake work windows in its tabs, checking the
 * close flow, tab double-clicks and close buttons, the log pane, action enabling, modal settings,
 * database compaction, window layout at each screen size, stored window arrangement and action
 * icons. Each test slot gets a fresh fixture and main window from init, and cleanup drops them in
 * reverse order. WorkWindowMakers is cleared on both sides so makers one test installs never reach
 * the next. TFakeWork answers the close question with a fixed flag, and TSecondClose calls close
 * on the main window again from inside the question. The small helpers read tab texts in order,
 * double-click a tab and find a shown pop-up menu.
 */
#include <QAction>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

#include "GuiTestSupport.h"
#include "core/MyComm.h"
#include "gui/download/frmAddLoad.h"
#include "gui/download/frmChgDownParam.h"
#include "gui/download/frmItemLoad.h"
#include "gui/items/frmItemEdit.h"
#include "gui/items/frmItemExpent.h"
#include "gui/items/frmItemMeg.h"
#include "gui/keys/frmAddAppKey.h"
#include "gui/keys/frmSetAppKey.h"
#include "gui/main/TabSheet.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/main/frmMain.h"
#include "gui/rules/frmAddRegExList.h"
#include "gui/rules/frmAddRegExTitleKey.h"
#include "gui/rules/frmSetSys.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/SizePanel.h"
#include "gui/widgets/WindowState.h"
#include "gui/widgets/WorkWindow.h"
#include "support/FreePages.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// A work window whose answer to MyCloseQuery the test sets.
class TFakeWork : public TWorkWindow {
 public:
  // The caption becomes the window title, which the tests then see as the tab text and which
  // FindTabByCaption matches.
  TFakeWork(const QString& caption, bool mayClose) : FMayClose(mayClose) {
    setWindowTitle(caption);
  }
  // Returning false here makes the main window keep this tab and stop its close.
  bool MyCloseQuery() override { return FMayClose; }
  // compactionWaitsForABusyWindow sets FBusy to true so that compaction is refused while this
  // window is open.
  bool Busy() const override { return FBusy; }
  bool FMayClose;
  bool FBusy = false;
};

// A work window that, asked whether it may close, closes the main window again: a second click
// on the close button while the first close still runs.
class TSecondClose : public TWorkWindow {
 public:
  // The main window is only pointed to, not owned.
  explicit TSecondClose(QWidget* main) : FMain(main) {}
  // The nested close runs while the outer close is still asking windows. Returning true lets the
  // outer close go on, so secondCloseWhileTheFirstRunsStartsNoOtherClose expects one question box
  // and no tabs left.
  bool MyCloseQuery() override {
    FMain->close();
    return true;
  }

 private:
  QWidget* FMain;
};

// Texts are gathered from index 0 upward, so comparisons with a QStringList also check tab order.
QStringList TabTexts(const TfrmMain& main) {
  QStringList texts;
  for (int i = 0; i < main.PCMain->count(); ++i) texts << main.PCMain->tabText(i);
  return texts;
}

void DoubleClickTab(TfrmMain& main, int index) {
  QTabBar* bar = main.PCMain->tabBar();
  // A left-button double click with no modifiers at the centre of the tab's rectangle on the bar.
  QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// The visible pop-up menu owned by `owner`, or none.
QMenu* ShownMenu(QWidget* owner) {
  // findChildren searches the whole subtree, so a context menu is found only if it is parented
  // somewhere under owner. The first visible one wins.
  for (QMenu* m : owner->findChildren<QMenu*>())
    if (m->isVisible()) return m;
  return nullptr;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private:
  // The fixture supplies Dialogs, which scripts the answer to each question box and records its
  // text, and Data, which holds the data file. Tests read both.
  std::unique_ptr<TGuiFixture> F;
  std::unique_ptr<TfrmMain> Main;

  // Each pair is a caption and the close answer. Tabs are added in list order, and the tests
  // expect the last one added to be current.
  void OpenTabs(const QList<std::pair<QString, bool>>& tabs) {
    for (const auto& [caption, mayClose] : tabs)
      Main->ShowFormTab(new TFakeWork(caption, mayClose));
  }

 private Q_SLOTS:
  void init() {
    F = std::make_unique<TGuiFixture>();
    // The makers are cleared before the main window is built because its constructor reads them.
    // madeWindowsFollowTheirPolicies sees its browser maker called once during construction.
    WorkWindowMakers() = {};
    Main = std::make_unique<TfrmMain>();
    Main->show();
  }
  void cleanup() {
    // The main window goes first, before the makers are cleared and the fixture it used is
    // released.
    Main.reset();
    WorkWindowMakers() = {};
    F.reset();
  }

  // Ctrl+W closes the tab in view as its close button does (a window that refuses stays);
  // Ctrl+Q asks as 退出系统 does.
  void keysCloseTheTabAndAskBeforeQuitting() {
    OpenTabs({{"A", true}, {"B", false}, {"C", true}});
    // Key shortcuts reach the window only once it is active, so the test waits for activation
    // before sending keys.
    Main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Main.get()));
    // Putting C in view makes the first Ctrl+W close C. The second one is aimed at B, which
    // refuses, so both remaining tabs stay.
    Main->PCMain->setCurrentIndex(2);
    QTest::keyClick(Main.get(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(TabTexts(*Main), (QStringList{"A", "B"}));
    QTest::keyClick(Main.get(), Qt::Key_W, Qt::ControlModifier);  // B refuses
    QCOMPARE(TabTexts(*Main), (QStringList{"A", "B"}));
    // A No to the quit question keeps the window visible, and exactly one box is recorded.
    F->Dialogs.Answer = false;
    QTest::keyClick(Main.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{"是否确定退出系统？"});
    QVERIFY(Main->isVisible());
  }

  void closeQuestionNoKeepsEveryTab() {
    OpenTabs({{"A", true}, {"B", true}, {"C", true}});
    F->Dialogs.Answer = false;
    // close returns false when the quit question is answered No. Since no window is asked, all
    // three tabs stay.
    QVERIFY(!Main->close());
    QCOMPARE(TabTexts(*Main), (QStringList{"A", "B", "C"}));
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{"是否确定退出系统？"});
    QVERIFY(!MyComm->bIsExit());
  }

  void refusingWindowKeepsTheProgramWithTheTabsFromIt() {
    // The windows are asked in tab order. A closes, the refusing tab stops the pass, and it and
    // every tab after it stay. Neither the exit flag nor the download stop flag is raised.
    OpenTabs({{"A", true}, {"下载", false}, {"C", true}});
    F->Dialogs.Answer = true;
    QVERIFY(!Main->close());
    QVERIFY(Main->isVisible());
    QCOMPARE(TabTexts(*Main), (QStringList{"下载", "C"}));
    QVERIFY(!MyComm->bIsExit());
    QVERIFY(!MyComm->bStopGet);
  }

  void acceptedCloseFreesEveryWindowAndRaisesTheStopFlags() {
    OpenTabs({{"A", true}, {"B", true}});
    // The QPointer turns null when B's form is deleted, which shows the accepted close frees the
    // window and does not just untab it.
    QPointer<QWidget> b = Main->Sheet(1)->Form();
    F->Dialogs.Answer = true;
    QVERIFY(Main->close());
    QCOMPARE(Main->PCMain->count(), 0);
    QVERIFY(b.isNull());
    QVERIFY(MyComm->bIsExit());
    QVERIFY(MyComm->bStopGet && MyComm->bStopExp);
  }

  void secondCloseWhileTheFirstRunsStartsNoOtherClose() {
    // TSecondClose sits first, so it is asked before B and re-enters close at that point.
    Main->ShowFormTab(new TSecondClose(Main.get()));
    OpenTabs({{"B", true}});
    F->Dialogs.Answer = true;
    QVERIFY(Main->close());
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{"是否确定退出系统？"});
    QCOMPARE(Main->PCMain->count(), 0);
  }

  void windowWithoutTheCloseQueryKeepsTheProgramOpen() {
    // A plain QWidget is not a TWorkWindow. FormCanClose gives false for it (the "none" row), so
    // even after Yes the program stays open.
    auto* plain = new QWidget;
    plain->setWindowTitle("plain");
    Main->ShowFormTab(plain);
    F->Dialogs.Answer = true;
    QVERIFY(!Main->close());
    QCOMPARE(TabTexts(*Main), QStringList{"plain"});
  }

  void doubleClickClosesTheTabAndActivatesTheFirst() {
    OpenTabs({{"A", true}, {"B", true}, {"C", true}, {"D", true}});
    // With D current, closing C by double click leaves A, B, D, and the current tab moves to index
    // 0 rather than staying on D.
    Main->PCMain->setCurrentIndex(3);
    DoubleClickTab(*Main, 2);
    QCOMPARE(TabTexts(*Main), (QStringList{"A", "B", "D"}));
    QCOMPARE(Main->PCMain->currentIndex(), 0);
  }

  void refusedDoubleClickKeepsTheTabAndTheWorkArea() {
    OpenTabs({{"A", true}, {"busy", false}});
    // The last tab added was current. After the refused double click the tab stays, the current
    // index is 0 and the work area is still shown.
    DoubleClickTab(*Main, 1);
    QCOMPARE(TabTexts(*Main), (QStringList{"A", "busy"}));
    QCOMPARE(Main->PCMain->currentIndex(), 0);
    QVERIFY(Main->PCMain->isVisible());
  }

  void rightDoubleClickClosesNothing() {
    OpenTabs({{"A", true}});
    QTabBar* bar = Main->PCMain->tabBar();
    // Only the left button closes a tab by double click. The right button leaves the count at one.
    QTest::mouseDClick(bar, Qt::RightButton, {}, bar->tabRect(0).center());
    QCOMPARE(Main->PCMain->count(), 1);
  }

  void closingTheLastTabHidesTheWorkArea_data() {
    // Both rows close the same single tab, once through its close button and once by double click.
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("close button") << false;
    QTest::newRow("double click") << true;
  }
  void closingTheLastTabHidesTheWorkArea() {
    QFETCH(bool, byDoubleClick);
    OpenTabs({{"A", true}});
    QVERIFY(Main->PCMain->isVisible());
    if (byDoubleClick) {
      DoubleClickTab(*Main, 0);
    } else {
      // The right-side tab button is the close button, shown only on the current tab. Index 0 is
      // current here because it is the only tab.
      QWidget* button = Main->PCMain->tabBar()->tabButton(0, QTabBar::RightSide);
      QVERIFY(button && button->isVisible());
      QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(Main->PCMain->count(), 0);
    // With no tabs the tab area hides, while the log splitter stays shown.
    QVERIFY(!Main->PCMain->isVisible());
    QVERIFY(Main->SPLog->isVisible());
  }

  void onlyTheActiveTabHasACloseButton() {
    OpenTabs({{"A", true}, {"B", true}});
    QTabBar* bar = Main->PCMain->tabBar();
    // B, added last, is current, so only its button shows. Selecting A moves the button to A.
    QVERIFY(bar->tabButton(1, QTabBar::RightSide)->isVisible());
    QVERIFY(!bar->tabButton(0, QTabBar::RightSide)->isVisible());
    Main->PCMain->setCurrentIndex(0);
    QVERIFY(bar->tabButton(0, QTabBar::RightSide)->isVisible());
    QVERIFY(!bar->tabButton(1, QTabBar::RightSide)->isVisible());
  }

  void windowThatEndsByItselfTakesItsTab() {
    OpenTabs({{"A", true}, {"B", true}});
    // The form is deleted behind the main window's back. The tab goes away through the event loop,
    // so the count is polled.
    delete Main->Sheet(1)->Form();
    QTRY_COMPARE(Main->PCMain->count(), 1);
    QCOMPARE(TabTexts(*Main), QStringList{"A"});
  }

  void tabsFindWindowsByTheirOwnCaption() {
    OpenTabs({{"A", true}, {"B", true}});
    // Tabs are found by the window's own caption. Changing only the tab text neither hides "B" nor
    // makes the new text findable.
    Main->PCMain->setTabText(1, "renamed tab");
    QCOMPARE(Main->FindTabByCaption("B"), Main->Sheet(1));
    QCOMPARE(Main->FindTabByCaption("renamed tab"), nullptr);
    QCOMPARE(Main->FindTabByForm(Main->Sheet(0)->Form()), Main->Sheet(0));
    QCOMPARE(Main->FindTabByForm(nullptr), nullptr);
  }

  void addedWindowFillsItsTabWithoutFrame() {
    auto* w = new TFakeWork("A", true);
    w->SetTag(3);
    Main->ShowFormTab(w);
    TTabSheet* sheet = Main->Sheet(0);
    // The window is reparented into its sheet, stops being a top-level window and fills the
    // sheet's rect.
    QCOMPARE(w->parentWidget(), sheet);
    QVERIFY(!w->isWindow());
    QCOMPARE(w->geometry(), sheet->rect());
    QVERIFY(!Main->PCMain->tabIcon(0).isNull());
    Main->resize(1100, 700);
    // After a resize the window's geometry catches up through the event loop, so it is polled
    // rather than compared at once.
    QTRY_COMPARE(w->geometry(), sheet->rect());
  }

  void formCanCloseAsksTheWorkWindow_data() {
    QTest::addColumn<int>("kind");  // 0: no work window, 1: one that may close, 2: one that may not
    QTest::addColumn<bool>("canClose");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("true") << 1 << true;
    QTest::newRow("false") << 2 << false;
  }
  void formCanCloseAsksTheWorkWindow() {
    QFETCH(int, kind);
    QFETCH(bool, canClose);
    // Nothing takes ownership here because no tab is opened, so unique_ptr frees the widget.
    std::unique_ptr<QWidget> w;
    if (kind == 0)
      w = std::make_unique<QWidget>();
    else
      w = std::make_unique<TFakeWork>("A", kind == 1);
    QCOMPARE(TfrmMain::FormCanClose(w.get()), canClose);
  }

  // A work window names its tab through its signals; its own caption, which finds the tab,
  // stays.
  void captionSignalsRenameTheWindowsOwnTab() {
    OpenTabs({{"A", true}, {"B", true}});
    // The cast holds because OpenTabs only adds TFakeWork windows.
    auto* b = static_cast<TWorkWindow*>(Main->Sheet(1)->Form());
    // TabTextChanged rewrites this window's tab text, and TabHintChanged sets only its tooltip.
    // The window caption stays "B", so FindTabByCaption still finds it.
    Q_EMIT b->TabTextChanged(QStringLiteral("B (3/7)"));
    Q_EMIT b->TabHintChanged(QStringLiteral("整个标题"));
    QCOMPARE(TabTexts(*Main), (QStringList{"A", "B (3/7)"}));
    QCOMPARE(Main->PCMain->tabToolTip(1), QStringLiteral("整个标题"));
    QCOMPARE(Main->PCMain->tabToolTip(0), QString());
    QCOMPARE(Main->FindTabByCaption("B"), Main->Sheet(1));
    // Moved behind another tab, it still names its own.
    Main->PCMain->tabBar()->moveTab(1, 0);
    Q_EMIT b->TabTextChanged(QStringLiteral("B"));
    QCOMPARE(TabTexts(*Main), (QStringList{"B", "A"}));
  }

  void logPutsTheNewestLineFirst() {
    // Lines from MyComm->Wlog and from Main->WLog land in the same pane. They arrive in a batch,
    // so the test waits until text shows.
    MyComm->Wlog("第一行");
    Main->WLog("second");
    MyComm->Wlog("第三行");
    QTRY_VERIFY(!Main->redtLog->toPlainText().isEmpty());  // lines come in together
    QStringList lines = Main->redtLog->toPlainText().split('\n');
    QCOMPARE(lines.size(), 3);
    // Each line is a bracketed hh:mm:ss time, then "->", then the text. Group 1 captures the text
    // for comparison.
    QRegularExpression form(R"(^\[\d\d:\d\d:\d\d\]->(.*)$)");
    QStringList texts;
    for (const QString& l : lines) {
      auto m = form.match(l);
      QVERIFY2(m.hasMatch(), qPrintable(l));
      texts << m.captured(1);
    }
    // The newest line comes first, so the three lines read back in reverse order of writing.
    QCOMPARE(texts, (QStringList{"第三行", "second", "第一行"}));
    // N6 clears the log, leaving the pane empty.
    Main->N6->trigger();
    QVERIFY(Main->redtLog->toPlainText().isEmpty());
  }

  void logMenuClearsTheLog() {
    MyComm->Wlog("第一行");
    MyComm->Wlog("第二行");
    QWidget* log = Main->redtLog->viewport();
    // A synthetic mouse context-menu event at (20, 10) in the viewport, with the matching global
    // position so the menu opens there.
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(20, 10),
                            log->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(log, &right);
    QMenu* menu = ShownMenu(Main.get());
    QVERIFY(menu);
    // The log's pop-up menu holds exactly one action, N6.
    QCOMPARE(menu->actions(), QList<QAction*>{Main->N6});
    QCOMPARE(Main->N6->text(), QStringLiteral("清空"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Main->N6).center());
    // After the clear, Flush pushes out any lines still waiting. The pane being empty afterwards
    // shows they were dropped too.
    Main->redtLog->Flush();  // lines still waiting went with the rest
    QVERIFY(Main->redtLog->toPlainText().isEmpty());
    // The menu hides through the event loop after the click, so this is polled.
    QTRY_VERIFY(!menu->isVisible());
  }

  void keyListOpensOnceAndLaterWindowsWaitForTheirIssue() {
    // Two triggers open one tab, and frmSetAppKey then refers to that window.
    Main->actSetAppKey->trigger();
    Main->actSetAppKey->trigger();
    QCOMPARE(TabTexts(*Main), QStringList{"淘宝接口设置"});
    QVERIFY(Main->frmSetAppKey);
    // Each of these four actions starts disabled and carries the same tooltip text. Help and Exit
    // stay enabled.
    for (QAction* a : {Main->actItemLoad, Main->actItemMeg, Main->actOpenWeb, Main->actItemEdit}) {
      QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
      QCOMPARE(a->toolTip(), QStringLiteral("尚未提供"));
    }
    QVERIFY(Main->actHelp->isEnabled() && Main->actExit->isEnabled());
    // The reference goes with the window, so the next request makes a fresh one.
    Main->PCMainClose();
    QVERIFY(!Main->frmSetAppKey);
    Main->actSetAppKey->trigger();
    QCOMPARE(Main->PCMain->count(), 1);
  }

  void settingsOpenModallyOutsideTheTabs() {
    QVERIFY(Main->actSetSys->isEnabled());
    bool shown =
        WithModal<TfrmSetSys>([&] { Main->btnSetSys->click(); },
                              [](TfrmSetSys* w) {
                                QCOMPARE(w->parentWidget(), static_cast<QWidget*>(frmMain.data()));
                                w->btnC->click();
                              });
    QVERIFY(shown);
    QCOMPARE(Main->PCMain->count(), 0);
    QVERIFY(!Main->findChild<TfrmSetSys*>());
  }

  void madeWindowsFollowTheirPolicies() {
    // The current window is dropped first so the makers below are in place before the constructor
    // reads them.
    Main.reset();
    int webs = 0;
    WorkWindowMakers().ItemMeg = [](IWorkbench&) { return new TFakeWork("宝贝管理", true); };
    WorkWindowMakers().Web = [&webs](IWorkbench&) {
      ++webs;
      return new TFakeWork("web", true);
    };
    Main = std::make_unique<TfrmMain>();
    Main->show();
    QCOMPARE(webs, 1);  // the program starts with one browser
    Main->actItemMeg->trigger();
    Main->actItemMeg->trigger();
    Main->actOpenWeb->trigger();
    // ItemMeg triggered twice still gives one tab. Each browser tab starts with the main window's
    // own text, not the maker's "web" caption, and the action adds a second browser after the one
    // made at start.
    QCOMPARE(TabTexts(*Main), (QStringList{"空白页", "宝贝管理", "空白页"}));
    // The browser's own tab follows its page.
    auto* browser = static_cast<TWorkWindow*>(Main->Sheet(2)->Form());
    // A browser's signal renames its tab, as with any work window.
    Q_EMIT browser->TabTextChanged(QStringLiteral("淘宝网"));
    QCOMPARE(TabTexts(*Main), (QStringList{"空白页", "宝贝管理", "淘宝网"}));
  }

  void openItemEditReusesTheItemsTab() {
    // OpenItemEdit returns -1 with no editor maker, 1 when it opens a new tab, and 0 when a tab
    // for that item id already exists. The reused tab is made current and keeps its first
    // description, so "<p>z</p>" is not applied. The two ids give two tabs.
    QCOMPARE(Main->OpenItemEdit("123", "<p>x</p>"), -1);  // no editor yet
    Main.reset();
    InstallItemEditMaker();
    Main = std::make_unique<TfrmMain>();
    QCOMPARE(Main->OpenItemEdit("123", "<p>x</p>"), 1);
    QCOMPARE(Main->OpenItemEdit("456", "<p>y</p>"), 1);
    QCOMPARE(Main->OpenItemEdit("123", "<p>z</p>"), 0);
    TTabSheet* sheet = Main->FindTabByCaption("宝贝描述-123");
    QCOMPARE(Main->PCMain->currentWidget(), sheet);
    QCOMPARE(qobject_cast<TfrmItemEdit*>(sheet->Form())->FDesc, QStringLiteral("<p>x</p>"));
    QCOMPARE(Main->PCMain->count(), 2);
  }

  void themeThatCannotBeFoundIsIgnored() {
    // The application style sheet is cleared before and after so no theme leaks into other tests.
    // An unknown name returns false and sets nothing.
    qApp->setStyleSheet(QString());
    QVERIFY(!ApplyTheme("No Such Theme"));
    QVERIFY(qApp->styleSheet().isEmpty());
    QVERIFY(ApplyTheme("Emerald Light Slate"));
    QVERIFY(qApp->styleSheet().contains("#10b981"));
    qApp->setStyleSheet(QString());
  }

  void compactionFromTheMenuRunsOnceAndLogsItsEnd() {
    // 300 free pages are left in the data file so compaction has something to reclaim.
    LeaveFreePages(F->Data.Data->DataFile(), 300);
    // The compaction action sits in the first menu of the menu bar.
    QVERIFY(Main->menuBar()->actions().first()->menu()->actions().contains(Main->actCompact));
    Main->actCompact->trigger();
    // The action is disabled while compaction runs, so the second trigger adds nothing. The start
    // message appears once in the log.
    QVERIFY(!Main->actCompact->isEnabled());
    Main->actCompact->trigger();  // a second click while it runs
    // Compaction runs off the event loop's direct path, and the action is re-enabled within the 30
    // s allowed.
    QTRY_VERIFY_WITH_TIMEOUT(Main->actCompact->isEnabled(), 30000);
    Main->redtLog->Flush();
    const QString log = Main->redtLog->toPlainText();
    QCOMPARE(log.count(QStringLiteral("正在压缩数据库...")), 1);
    QVERIFY2(log.contains(QStringLiteral("压缩数据库完成：")), qPrintable(log));
    TDataCompactor::TFreeSpace space;
    QVERIFY(TDataCompactor(F->Data.Data->DataFile()).ReadFreeSpace(space));
    // No free pages remain after the run.
    QCOMPARE(space.FreePages, 0LL);
    // The data module's connection goes on after the file was rewritten under it.
    QVERIFY(MyComm->SetKey("after", "1"));
    QCOMPARE(MyComm->GetKey("after", ""), std::string("1"));
  }

  void compactionWaitsForABusyWindow() {
    // With a busy window open, compaction shows one box, leaves the action enabled and writes no
    // compaction line to the log.
    auto* busy = new TFakeWork(QStringLiteral("busy"), true);
    busy->FBusy = true;
    Main->ShowFormTab(busy);
    Main->actCompact->trigger();
    QCOMPARE(BoxTexts(F->Dialogs),
             std::vector<std::string>{"请先停止下载和导出任务，再压缩数据库！"});
    QVERIFY(Main->actCompact->isEnabled());
    Main->redtLog->Flush();
    QVERIFY(!Main->redtLog->toPlainText().contains(QStringLiteral("压缩数据库")));
  }

  // Every window at each screen size: nothing cut, nothing overrunning its frame, no two
  // controls over each other. Work windows are seen in their tab of a main window of that
  // size; dialogs at their own size, which must leave room for a title bar and a panel.
  void everyWindowFitsEachScreen_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("screen");
    // One row per screen size and window, named window then WxH, such as "keys 1024x768".
    for (const QSize& screen : ScreenSizes())
      for (const char* window :
           {"keys", "download", "items", "export", "export-publish", "shops", "itemedit",
            "setsys-0", "setsys-1", "setsys-2", "setsys-3", "appkey-dialog", "download-pick",
            "download-options", "rule-desc", "rule-title"})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3")
                                     .arg(QLatin1String(window))
                                     .arg(screen.width())
                                     .arg(screen.height())))
            << QString::fromLatin1(window) << screen;
  }
  void everyWindowFitsEachScreen() {
    QFETCH(QString, window);
    QFETCH(QSize, screen);
    TProgramLook look;
    Main.reset();
    // Real item-load, item-manager and item-edit windows are installed before the new main window
    // is built, so their tabs hold the real forms.
    WorkWindowMakers().ItemLoad = [](IWorkbench&) { return new TfrmItemLoad(); };
    WorkWindowMakers().ItemMeg = [](IWorkbench& shell) { return new TfrmItemMeg(shell); };
    InstallItemEditMaker();
    Main = std::make_unique<TfrmMain>();
    Main->show();
    // The main window takes the screen's size, and work windows are checked in their tab at that
    // size.
    Main->resize(screen);
    // Each entry opens one work window. The download entry fills its two fields with sample text,
    // and export-publish also checks the publish option.
    const std::map<QString, std::function<void()>> tabs = {
        {"keys", [&] { Main->actSetAppKey->trigger(); }},
        {"download",
         [&] {
           Main->actItemLoad->trigger();
           auto* w = qobject_cast<TfrmItemLoad*>(Main->frmItemLoad.data());
           w->edtNick->setText(QStringLiteral("简约生活馆01"));
           w->edtItemTag->setText(QStringLiteral("20240520"));
         }},
        {"items", [&] { Main->actItemMeg->trigger(); }},
        {"export", [&] { Main->ExportItems({}); }},
        {"export-publish",
         [&] {
           Main->ExportItems({});
           qobject_cast<TfrmItemExpent*>(Main->frmItemExpent.data())->rbPublish->setChecked(true);
         }},
        {"shops", [&] { Main->actOwnShops->trigger(); }},
        {"itemedit", [&] { Main->OpenItemEdit("520013141001", "<p>夏季新款</p>"); }},
    };
    std::unique_ptr<QDialog> dialog;
    // Names missing from the map are dialogs. A "setsys-N" name opens the settings dialog on page
    // N, taken from its last character, so "setsys-2" shows page 2.
    if (auto tab = tabs.find(window); tab != tabs.end()) {
      tab->second();
    } else if (window.startsWith("setsys-")) {
      auto* setSys = new TfrmSetSys(Main.get());
      setSys->pcSetSys->setCurrentIndex(window.back().digitValue());
      dialog.reset(setSys);
    } else if (window == "appkey-dialog") {
      dialog = std::make_unique<TfrmAddAppKey>(Main.get(), NewAppKeyRow(), 0);
    } else if (window == "download-pick") {
      dialog = std::make_unique<TfrmAddLoad>(Main.get());
    } else if (window == "download-options") {
      dialog = std::make_unique<TfrmChgDownParam>(TDownloadTaskOptions{"20240520", true, true},
                                                  Main.get());
    } else if (window == "rule-desc") {
      dialog = std::make_unique<TfrmAddRegExList>(Main.get());
    } else {
      dialog = std::make_unique<TfrmAddRegExTitleKey>(Main.get());
    }
    QWidget* checked = Main.get();
    if (dialog) {
      // Delete-on-close is turned off so the unique_ptr stays the dialog's only owner.
      dialog->setAttribute(Qt::WA_DeleteOnClose, false);
      dialog->show();
      // The dialog must fit the screen less 60 px of height for a title bar and panel. A 1366x768
      // screen leaves 1366x708.
      const QSize room(screen.width(), screen.height() - 60);
      QVERIFY2(dialog->width() <= room.width() && dialog->height() <= room.height(),
               qPrintable(QStringLiteral("%1x%2").arg(dialog->width()).arg(dialog->height())));
      checked = dialog.get();
    }
    // Two rounds let posted layout and resize events run before the widgets are inspected.
    QApplication::processEvents();
    QApplication::processEvents();
    // LayoutFaults lists each cut, overrun or overlap it finds in checked, which is the main
    // window for tabs and the dialog otherwise. The list is printed one per line on failure.
    const QStringList faults = LayoutFaults(checked);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  // The main window's size and the log pane's height come back at the next start.
  void theNextStartHasTheSizeAndLogHeightLeft() {
    Main->resize(700, 500);
    // setSizes alone does not emit splitterMoved, so the signal is emitted by hand as a drag of
    // the bar would do.
    Main->SPLog->setSizes({300, 120});
    Q_EMIT Main->SPLog->splitterMoved(300, 1);  // as a drag of the bar tells it
    Main->hide();
    Main.reset();
    // The fresh window comes up at 700x500 with a log pane 120 high.
    Main = std::make_unique<TfrmMain>();
    Main->show();
    QCOMPARE(Main->size(), QSize(700, 500));
    QCOMPARE(Main->SPLog->sizes().last(), 120);
  }

  // A stored arrangement this program cannot read (broken, or another version's) is neither
  // used nor written over; the window opens as it always does.
  void anUnreadableArrangementIsLeftAlone_data() {
    QTest::addColumn<QString>("stored");
    // A truncated object, a version number other than 1, and a JSON array.
    QTest::newRow("broken") << QStringLiteral("{\"v\":1,\"geometry\":");
    QTest::newRow("other version") << QStringLiteral("{\"v\":7,\"splitters\":{\"SPLog\":[1,400]}}");
    QTest::newRow("not an object") << QStringLiteral("[1,2,3]");
  }
  void anUnreadableArrangementIsLeftAlone() {
    QFETCH(QString, stored);
    // The same key TWindowState uses for the main window, so the stored text lands where the
    // window reads it.
    const std::string key = TWindowState::Key(QStringLiteral("frmMain")).toStdString();
    Main.reset();
    QVERIFY(MyComm->SetKey(key, stored.toStdString()));
    Main = std::make_unique<TfrmMain>();
    Main->show();
    // An unreadable arrangement leaves the window at its default client size.
    QCOMPARE(Main->size(), QSize(TfrmMain::kClientWidth, TfrmMain::kClientHeight));
    Main->resize(700, 500);
    // Size and collapse state are changed so that any save would differ. The stored string must
    // still match exactly after the window is destroyed.
    Main->SPLog->ToggleCollapsed();
    Main->hide();
    Main.reset();
    QCOMPARE(QString::fromStdString(MyComm->GetKey(key, "")), stored);
  }

  void everyActionHasItsPicture() {
    // Each listed image must render at 16 and 32 px with the right width, and with more than an
    // eighth of its pixels over alpha 128: more than 32 of 256 at 16 px, and more than 128 of 1024
    // at 32 px.
    for (int image : {0, 1, 2, 3, 5, 6, 9, 10, 13}) {
      QIcon icon = MainImage(image);
      for (int size : {16, 32}) {
        QImage img = icon.pixmap(size, size).toImage();
        QVERIFY2(!img.isNull() && img.width() == size, qPrintable(QString::number(image)));
        int opaque = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x) opaque += qAlpha(img.pixel(x, y)) > 128;
        QVERIFY2(opaque > size * size / 8, qPrintable(QString::number(image)));
      }
    }
  }
};

// QTEST_MAIN builds the application and runs each private slot. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
