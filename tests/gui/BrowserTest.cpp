// The built-in browser on the real engine, over the stand-in's shop and item pages. The engine
// needs a display, so CTest runs this program under an Xvfb of its own.
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTabBar>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "GuiTestSupport.h"
#include "ItemFixture.h"
#include "RecordingWorkbench.h"
#include "WebTestSupport.h"
#include "core/InstallConfig.h"
#include "core/SecretCipher.h"
#include "download/ItemCls.h"
#include "download/ItemClsList.h"
#include "gui/browser/WebDownloads.h"
#include "gui/browser/WebProfile.h"
#include "gui/browser/WebView.h"
#include "gui/browser/frmWeb.h"
#include "gui/download/frmAddLoad.h"
#include "gui/download/frmItemLoad.h"
#include "gui/items/ItemGrid.h"
#include "gui/items/ItemGridModel.h"
#include "gui/items/frmItemMeg.h"
#include "gui/keys/frmSetAppKey.h"
#include "gui/main/TabSheet.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/main/frmMain.h"
#include "gui/rules/frmSetSys.h"
#include "gui/shops/OwnShopModel.h"
#include "gui/shops/frmAuthorizeShop.h"
#include "gui/shops/frmOwnShops.h"
#include "store/OwnShops.h"
#include "support/CaptureServer.h"
#include "support/MarketSim.h"
#include "support/TempDir.h"

using namespace vistrel;
using namespace vistrel::test;
namespace fs = std::filesystem;

namespace {

// One item of the first shop in the simulated market's catalogue: Id comes from its num_iid and
// Title from its title, both read in init.
struct TSimItem {
  QString Id, Title;
};

// A visible pop-up menu of `owner`, or none.
QMenu* ShownMenu(QWidget* owner) {
  for (QMenu* m : owner->findChildren<QMenu*>())
    if (m->isVisible()) return m;
  return nullptr;
}

// The double-click case scrolls to this column of row 2 before clicking, so the click lands on a
// cell the grid actually shows and not on a frozen one.
constexpr int kPriceColumn = 9;  // of the item manager's grid, right of its frozen columns

// Ticks a row of the item manager's grid by its box, as the seller does.
void ClickRowBox(TItemGrid* grid, int row) {
  // The click goes to the vertical header's viewport, 8 pixels in from its left edge, at the
  // vertical middle of the row: a row placed at 40 with height 24 is clicked at y 52.
  QHeaderView* h = grid->verticalHeader();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                    QPoint(8, h->sectionViewportPosition(row) + h->sectionSize(row) / 2));
}

}  // namespace

// Every test starts from init's fresh fixture, simulated market and shown main window, and cleanup
// takes them down again, so no test depends on another's tabs, tasks or visited pages.
class BrowserTest : public QObject {
  Q_OBJECT
 private:
  // Made first in init and released last in cleanup; init reaches the program's database through
  // it to store the app key.
  std::unique_ptr<TGuiFixture> F;
  std::unique_ptr<TMarketSim> Sim;
  std::unique_ptr<TfrmMain> Main;
  QString Sid;
  QList<TSimItem> Items;  // the first shop's
  // An index into Items; the strict comparison in init keeps the first of several equally long
  // titles.
  int Longest = 0;        // the item with the longest title

  QString Base() const { return QString::fromStdString(Sim->BaseUrl()); }
  // With a shop id of "s1" this gives Base() + "/shop/s1/search.htm", the address the tests type
  // and the one expected in recorded calls.
  QString ShopUrl() const { return Base() + QStringLiteral("/shop/") + Sid + "/search.htm"; }
  QString ItemUrl(int i) const { return Base() + QStringLiteral("/item.htm?id=") + Items[i].Id; }

  // Null when the tab does not exist or holds a form that is not a browser, since qobject_cast
  // yields null on a mismatch.
  TfrmWeb* Browser(int tab = 0) const {
    TTabSheet* sheet = Main->Sheet(tab);
    return sheet ? qobject_cast<TfrmWeb*>(sheet->Form()) : nullptr;
  }
  // Null until something opens the download window, which is how tests check that nothing has
  // opened it yet.
  TfrmItemLoad* Download() const { return qobject_cast<TfrmItemLoad*>(Main->frmItemLoad.data()); }
  // Opening the download window makes its tab current, so tests use this to switch back to the
  // browser's tab before the next click.
  int TabOf(const TfrmWeb* w) const { return Main->PCMain->indexOf(Main->FindTabByForm(w)); }

  // Types the address and presses Enter, as the seller does, then waits for the page.
  bool Visit(TfrmWeb* w, const QString& url) {
    // The spy exists before the typing starts, so a loadFinished that comes quickly after Enter is
    // still counted.
    QSignalSpy loaded(w->WebBrowser->page(), &QWebEnginePage::loadFinished);
    w->idrsAddr->setFocus();
    // Selecting the old address first makes the typed text replace it rather than add to it.
    w->idrsAddr->selectAll();
    QTest::keyClicks(w->idrsAddr, url);
    QTest::keyClick(w->idrsAddr, Qt::Key_Return);
    return WaitLoaded(w, loaded, url);
  }
  // Waits until the page at `url` has loaded.
  bool WaitLoaded(TfrmWeb* w, QSignalSpy& loaded, const QString& url) {
    // All three must hold at once: a load has finished since the spy was made, the view is at
    // exactly this address, and the browser no longer counts itself as going; false after
    // kWebWaitMs.
    return QTest::qWaitFor(
        [&] { return loaded.count() > 0 && w->WebBrowser->url() == QUrl(url) && !w->Going(); },
        kWebWaitMs);
  }
  QPoint At(TfrmWeb* w, const QString& selector) {
    const QPoint p = ElementCentre(w->WebBrowser->page(), selector);
    // Scrolling has to reach the screen before the engine places a click there.
    QTest::qWait(0);
    return p;
  }
  void RightClick(TfrmWeb* w, const QPoint& at) {
    // Mouse events go to the view's focus proxy, the widget that takes the engine's input; the
    // move first lets the page see the pointer over the element, which the status-line checks rely
    // on.
    QWidget* input = w->WebBrowser->focusProxy();
    QTest::mouseMove(input, at);
    QTest::mouseClick(input, Qt::RightButton, {}, at);
  }
  // Right-clicks the element and picks "增加到下载" from the menu it shows.
  void AddFromMenu(TfrmWeb* w, const QString& selector) {
    RightClick(w, At(w, selector));
    // Check macros inside this helper return only from the helper; the test is still marked
    // failed, but the caller carries on.
    QTRY_VERIFY_WITH_TIMEOUT(w->pmTool->isVisible(), kWebWaitMs);
    // The program's own menu must hold only its N1 action; the engine's entries appear only for
    // other links.
    QCOMPARE(w->pmTool->actions(), QList<QAction*>{w->N1});
    QTest::mouseClick(w->pmTool, Qt::LeftButton, {}, w->pmTool->actionGeometry(w->N1).center());
    QTRY_VERIFY(!w->pmTool->isVisible());
  }
  QStringList TaskIds() const {
    // Ids in task order, read from the download window's session; the window must already exist.
    QStringList ids;
    const TItemClsList& tasks = Download()->Session().Tasks();
    for (int i = 0; i < tasks.Count(); ++i) ids << QString::fromStdString(tasks[i].Num_iid());
    return ids;
  }

 private Q_SLOTS:
  void init() {
    F = std::make_unique<TGuiFixture>();
    TMarketSimOptions o;
    // Eight items give the shop list enough links for the first and second item selectors used
    // below.
    o.ItemsPerShop = 8;
    o.PicturesPerItem = 2;
    o.DescKb = 1;
    o.ExtraArgs = {"--large-every", "0"};
    Sim = std::make_unique<TMarketSim>(o);
    // The program's REST, shop search and home addresses all point at the simulated market, so no
    // test leaves this machine.
    InstallConfig().Set("ApiUrl", Sim->RestUrl());
    InstallConfig().Set("ShopSearchUrl", Sim->ShopSearchUrlPattern());
    InstallConfig().Set("HomePageUrl", Sim->BaseUrl() + "/");
    // A key marked IsOk with its secret stored through EncryptStrHex gives the program a usable
    // app key; aFirstStartShowsTheGuideWhoseLinksOpenTheirWindows deletes this row to get the
    // guide instead.
    F->Data.Data->conData.Db().exec(
        "insert into tAppKeyInfo(appkey,appsecret,IsOk,UseCount,ErrCount,Priority) values('" +
        TMarketSim::DefaultAppKey() + "','" + EncryptStrHex(TMarketSim::DefaultAppSecret()) +
        "',1,0,0,0)");
    // The catalogue is read straight from the market, so the tests compare against its own ids and
    // titles rather than fixed ones.
    const QJsonObject shop =
        QJsonDocument::fromJson(QByteArray::fromStdString(Sim->Get("/_catalogue")))
            .object()[QStringLiteral("shops")]
            .toArray()[0]
            .toObject();
    Sid = shop[QStringLiteral("sid")].toString();
    Items.clear();
    Longest = 0;
    for (const QJsonValue& item : shop[QStringLiteral("items")].toArray())
      Items.push_back(
          {item[QStringLiteral("num_iid")].toString(), item[QStringLiteral("title")].toString()});
    for (int i = 0; i < Items.size(); ++i)
      if (Items[i].Title.size() > Items[Longest].Title.size()) Longest = i;

    // The main window is made after the key and configuration are in place;
    // aFirstStartShowsTheGuideWhoseLinksOpenTheirWindows remakes it after deleting the key,
    // because the window reads that state as it starts.
    Main = std::make_unique<TfrmMain>();
    Main->resize(1100, 800);
    Main->show();
    QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
  }
  // 授权 in 我的店铺: the stand-in's authorization page is granted in the dialog's browser; its
  // redirect to the callback address is taken from the navigation and never reaches that
  // address, the platform names the shop, and the window lists it.
  void theAuthorizationPageHandsItsCallbackToTheStoreNotTheBrowser() {
    TCaptureServer callback;
    // The callback answers 204 to any request, and Path() staying empty afterwards proves that no
    // request ever arrived.
    callback.Get("/vistrel/authorized",
                 [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    callback.Start();
    InstallConfig().Set("AuthCallbackUrl", callback.Url("/vistrel/authorized"));
    InstallConfig().Set("AuthorizeUrl", Sim->BaseUrl() + "/container?appkey={appkey}");
    // The expected nick is read from the catalogue separately, so the name the window lists is
    // checked against the market and not against the dialog.
    const QString nick = QJsonDocument::fromJson(QByteArray::fromStdString(Sim->Get("/_catalogue")))
                             .object()[QStringLiteral("shops")]
                             .toArray()[0]
                             .toObject()[QStringLiteral("nick")]
                             .toString();
    TfrmOwnShops window;
    QUrl shown;
    bool granted = false;
    // The hook shows a real authorization dialog and drives it; every wait that times out returns
    // an empty nick, and the checks after the click then fail.
    window.SetAuthorizeDialog([&](QWidget* parent, const QString& address,
                                  TShopAuthorizer* authorizer) {
      TfrmAuthorizeShop dialog(address, authorizer, {}, parent);
      QSignalSpy loaded(dialog.WebAuthorize->page(), &QWebEnginePage::loadFinished);
      QSignalSpy accepted(&dialog, &QDialog::accepted);
      dialog.show();
      if (!QTest::qWaitFor([&] { return loaded.count() > 0; }, kWebWaitMs)) return QString();
      // The script ends with true so its result, converted to bool, shows that the submit button
      // was found and clicked.
      granted = RunScript(dialog.WebAuthorize->page(),
                          QStringLiteral("document.querySelector('button[type=submit]').click();"
                                         "true"))
                    .toBool();
      if (!QTest::qWaitFor([&] { return accepted.count() > 0; }, kWebWaitMs)) return QString();
      // Read after accepted, this is the last address the dialog's view reached; it must not be
      // the callback's.
      shown = dialog.WebAuthorize->url();
      return dialog.Nick();
    });
    // The hook runs inside this click, so granted and shown are set by the time the checks below
    // run.
    window.btnAuthorize->click();
    QVERIFY(granted);
    QCOMPARE(window.dsShops->rowCount(), 1);
    QCOMPARE(window.dsShops->index(0, TOwnShopModel::kNick).data().toString(), nick);
    QCOMPARE(window.dsShops->index(0, TOwnShopModel::kState).data().toString(),
             QStringLiteral("有效"));
    TOwnShop stored;
    // One stored shop with this nick, holding a session of more than ten characters and the
    // market's default app key.
    QCOMPARE(FindOwnShop(*dmData, nick.toStdString(), stored), 1);
    QVERIFY(stored.session.size() > 10);
    QCOMPARE(stored.appkey, TMarketSim::DefaultAppKey());
    QVERIFY(callback.Path().empty());
    QVERIFY2(!shown.toString().contains(QStringLiteral("/vistrel/authorized")),
             qPrintable(shown.toString()));
  }

  void cleanup() {
    // A download run may still be going, for instance under the 8000 ms latency fault, so it is
    // stopped and awaited before any window goes.
    if (Main && Main->frmItemLoad) Download()->StopAndWait();
    // The windows close while the market still answers; the fixture they use goes last.
    Main.reset();
    Sim.reset();
    F.reset();
  }

  // What a window asks of the program around it goes to the shell, as one request, and nothing
  // else does. The windows stand alone here, on a shell that records.
  void windowsAskTheShell_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("editorShown");
    // Placeholders are replaced just before the comparison, since the shop address and item ids
    // exist only once init has run.
    QTest::addColumn<QStringList>("calls");  // {shop} and {item0}: the stand-in's
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("浏览器: 添加宝贝下载")
        << "浏览器"
        << "添加宝贝下载" << true << QStringList{"AddDownloadPage {shop}"} << QStringList();
    QTest::newRow("浏览器: 添加宝贝下载 without an address")
        << "浏览器"
        << "添加宝贝下载 空" << true << QStringList() << QStringList();
    QTest::newRow("浏览器: 增加到下载")
        << "浏览器"
        << "增加到下载" << true << QStringList{"AddDownloadItem {item0}"} << QStringList();
    QTest::newRow("宝贝管理: 导出宝贝")
        << "宝贝管理"
        << "导出宝贝" << true << QStringList{"ExportItems 1003,1001"} << QStringList();
    QTest::newRow("宝贝管理: 双击宝贝")
        << "宝贝管理"
        << "双击宝贝" << true << QStringList{"EditItem 1003 <p>三</p>"} << QStringList();
    QTest::newRow("宝贝管理: 宝贝描述 without an editor shown")
        << "宝贝管理"
        << "宝贝描述" << false << QStringList{"EditItem 1001 <p>一</p>"}
        << QStringList{"打开宝贝描述窗体失败！"};
  }
  void windowsAskTheShell() {
    QFETCH(QString, window);
    QFETCH(QString, action);
    QFETCH(bool, editorShown);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, boxes);
    // The shell records every request as a line in Calls and every status text in Statuses, and
    // does nothing else.
    TRecordingWorkbench shell;
    shell.EditorShown = editorShown;
    if (window == QStringLiteral("浏览器")) {
      auto w = std::make_unique<TfrmWeb>(shell);
      w->resize(1000, 700);
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.get()));
      if (action == QStringLiteral("添加宝贝下载 空")) {
        // With the address cleared, the add button must ask the shell for nothing.
        w->idrsAddr->clear();
      } else {
        QVERIFY(Visit(w.get(), ShopUrl()));
        // Statuses from loading the shop page are dropped, so only the hover on the way to the
        // menu can add the item's address.
        shell.Statuses.clear();
      }
      if (action == QStringLiteral("增加到下载"))
        AddFromMenu(w.get(), QStringLiteral(".shop-list .desc a"));
      else
        w->btnAdd->click();
      // The pointer rested on the item's link on its way to the menu.
      if (action == QStringLiteral("增加到下载"))
        QTRY_VERIFY_WITH_TIMEOUT(shell.Statuses.contains(ItemUrl(0)), kWebWaitMs);
    } else {
      AddTestItem("1001", {{"description", std::string("<p>一</p>")}});
      AddTestItem("1002", {{"description", std::string("<p>二</p>")}});
      AddTestItem("1003", {{"description", std::string("<p>三</p>")}});
      auto w = std::make_unique<TfrmItemMeg>(shell);
      w->resize(1100, 600);
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.get()));
      // The query fills the grid with the three items added above before any row is ticked or
      // clicked.
      w->btnQ->click();
      TItemGrid* grid = w->grdData;
      if (action == QStringLiteral("导出宝贝")) {
        for (int row : {2, 0}) ClickRowBox(grid, row);
        w->btnExport->click();
      } else if (action == QStringLiteral("双击宝贝")) {
        // Row 2 is item 1003, whose description the double click must hand to the shell.
        const QModelIndex cell = w->qryData->index(2, kPriceColumn);
        grid->scrollTo(cell);
        const QPoint at = grid->visualRect(cell).center();
        // The events of a double click: the second press arrives as a double click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        // The release completes the click sequence so the grid ends in the state a real double
        // click leaves.
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
      } else {
        QVERIFY(w->btnEditDesc->isEnabled());
        w->btnEditDesc->click();
      }
    }
    calls.replaceInStrings(QStringLiteral("{shop}"), ShopUrl());
    calls.replaceInStrings(QStringLiteral("{item0}"), Items[0].Id);
    QCOMPARE(shell.Calls, calls);
    QStringList shown;
    // Texts of every message box the fixture caught during the test, in the order they appeared.
    for (const std::string& box : BoxTexts(F->Dialogs)) shown << QString::fromStdString(box);
    QCOMPARE(shown, boxes);
    // The windows never reached for the program's own.
    QVERIFY(!Main->frmItemLoad && !Main->frmItemExpent);
    // The standalone window must not have added tabs to the main window, which keeps its single
    // starting tab.
    QCOMPARE(Main->PCMain->count(), 1);
  }

  // The browser at each screen size: nothing cut, nothing over anything else.
  void fitsEachScreen() {
    TProgramLook look;
    for (const QSize& screen : ScreenSizes()) {
      Main->resize(screen);
      // Pending resize and layout events are handled first, so LayoutFaults measures the window at
      // the new size.
      QApplication::processEvents();
      const QStringList faults = LayoutFaults(Main.get());
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
  }

  void startsWithOneBlankTabAndEveryClickAddsOne() {
    QCOMPARE(Main->PCMain->count(), 1);
    TfrmWeb* w = Browser();
    QVERIFY(w);
    QCOMPARE(Main->PCMain->tabText(0), QStringLiteral("空白页"));
    QCOMPARE(w->idrsAddr->text(), QStringLiteral("about:blank"));
    QVERIFY(Main->actOpenWeb->isEnabled());
    Main->btnOpenWeb->click();
    Main->btnOpenWeb->click();
    // One starting tab plus two clicks gives three, and the newest becomes current.
    QCOMPARE(Main->PCMain->count(), 3);
    QCOMPARE(Main->PCMain->currentIndex(), 2);
    QVERIFY(Browser(2) && Browser(2) != Browser(1));
    QCOMPARE(Main->PCMain->tabText(2), QStringLiteral("空白页"));
  }

  // With no key and no item, the start's browser tab shows the guide; each of its links opens
  // the window it names through the shell, and the guide stays where it is.
  void aFirstStartShowsTheGuideWhoseLinksOpenTheirWindows() {
    // The old window goes before the key is deleted, so the new one starts with no key and no item
    // and opens the guide.
    Main.reset();
    F->Data.Data->conData.Db().exec("delete from tAppKeyInfo");
    Main = std::make_unique<TfrmMain>();
    Main->resize(1100, 800);
    Main->show();
    TfrmWeb* w = Browser();
    QVERIFY(w);
    QTRY_VERIFY_WITH_TIMEOUT(w->WebBrowser->url() == TfrmWeb::GuideUrl() && !w->Going(),
                             kWebWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(Main->PCMain->tabText(0), QStringLiteral("开始使用 Vistrel"),
                              kWebWaitMs);
    auto click = [&](const char* id) {
      // Each window opened from the guide takes the current tab, so the guide's tab is brought
      // back before every click.
      Main->PCMain->setCurrentIndex(TabOf(w));
      QVERIFY(RunScript(w->WebBrowser->page(),
                        QStringLiteral("document.getElementById('%1').click(); true")
                            .arg(QLatin1String(id)))
                  .toBool());
    };
    click("open-keys");
    QTRY_VERIFY_WITH_TIMEOUT(Main->frmSetAppKey, kWebWaitMs);
    QCOMPARE(Main->PCMain->currentWidget(), Main->FindTabByForm(Main->frmSetAppKey));
    click("open-download");
    QTRY_VERIFY_WITH_TIMEOUT(Main->frmItemLoad, kWebWaitMs);
    click("open-export");
    QTRY_VERIFY_WITH_TIMEOUT(Main->frmItemMeg, kWebWaitMs);
    // The rules window opens modal; the second callback rejects it so the test can go on, and the
    // result must be true.
    const bool rules = WithModal<TfrmSetSys>([&] { click("open-rules"); },
                                             [](TfrmSetSys* d) { d->reject(); });
    QVERIFY(rules);
    // Counted after the rules window has closed, so the help link must add exactly one tab.
    const int tabs = Main->PCMain->count();
    click("open-help");
    QTRY_COMPARE_WITH_TIMEOUT(Main->PCMain->count(), tabs + 1, kWebWaitMs);
    // Nothing navigated away from the guide.
    QCOMPARE(w->WebBrowser->url(), TfrmWeb::GuideUrl());
    QVERIFY(F->Dialogs.Boxes.empty());
  }

  // 使用帮助 (F1) shows the guide the program carries, in a browser tab; an installation that
  // names its own help address gets that instead.
  void helpShowsTheProgramsOwnGuide() {
    const int tabs = Main->PCMain->count();
    QCOMPARE(Main->actHelp->shortcut(), QKeySequence(Qt::Key_F1));
    Main->actHelp->trigger();
    QCOMPARE(Main->PCMain->count(), tabs + 1);
    TfrmWeb* help = Browser(tabs);
    QVERIFY(help);
    QTRY_COMPARE_WITH_TIMEOUT(Main->PCMain->tabText(tabs), QStringLiteral("使用帮助"), kWebWaitMs);
    const QString text =
        RunScript(help->WebBrowser->page(), QStringLiteral("document.body.innerText")).toString();
    QVERIFY2(text.contains(QStringLiteral("Quick start")) &&
                 text.contains(QStringLiteral("宝贝下载")),
             qPrintable(text.left(200)));
    QVERIFY(F->Dialogs.Boxes.empty());

    // An installation's own help address sends F1 to that page; it is cleared afterwards so the
    // setting does not outlast this check.
    MyComm->cHelpUrl = Base().toStdString() + "/";
    Main->actHelp->trigger();
    TfrmWeb* own = Browser(tabs + 1);
    QVERIFY(own);
    QTRY_COMPARE_WITH_TIMEOUT(own->WebBrowser->url(), QUrl(Base() + "/"), kWebWaitMs);
    MyComm->cHelpUrl.clear();
  }

  // What a page saves goes into the folder asked for once and then remembered, under a name of
  // its own when the folder holds it already; the status pane shows the end, and a download
  // that fails says which file and why.
  void downloadsGoIntoTheFolderChosenOnceAndSayWhyTheyFail() {
    TfrmWeb* w = Browser();
    QVERIFY(Visit(w, ShopUrl()));
    TTempDir folder;
    const QString chosen = QString::fromStdString(folder.Path().string());
    int asked = 0;
    QString answer;  // the seller cancels first
    // The folder prompt is replaced by a counter that returns whatever answer holds at the time of
    // asking.
    w->Downloads->AskFolder = [&] {
      ++asked;
      return answer;
    };
    QWebEnginePage* page = w->WebBrowser->page();
    // With no folder chosen the download ends at once, the status line says so, and the folder
    // stays empty.
    page->download(QUrl(ShopUrl()), QStringLiteral("店铺.html"));
    QTRY_VERIFY_WITH_TIMEOUT(Main->rzstspnSt->text().startsWith(QStringLiteral("没有选择下载文件夹")),
                             kWebWaitMs);
    QCOMPARE(asked, 1);
    QVERIFY(fs::is_empty(folder.Path()));

    answer = chosen;
    QSignalSpy ended(w->Downloads, &TWebDownloads::DownloadEnded);
    // The page as the engine's "Save page" saves it, then a link twice.
    page->triggerAction(QWebEnginePage::SavePage);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWebWaitMs);
    page->download(QUrl(ShopUrl()), QStringLiteral("店铺.html"));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, kWebWaitMs);
    // A third save under the same suggested name must not overwrite the file already there; it
    // ends as "店铺 (2).html".
    page->download(QUrl(ShopUrl()), QStringLiteral("店铺.html"));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 3, kWebWaitMs);
    // Once a folder was given it is kept, so the later saves never ask again.
    QCOMPARE(asked, 2);  // the cancel, then once
    // Each end signal carries the file path first and success second; all three saves succeeded.
    for (const QList<QVariant>& end : ended) QVERIFY(end.at(1).toBool());
    const QString second = QDir(chosen).filePath(QStringLiteral("店铺 (2).html"));
    QCOMPARE(ended.at(2).at(0).toString(), second);
    QVERIFY(QFileInfo(second).size() > 0);
    QVERIFY(QFileInfo::exists(QDir(chosen).filePath(QStringLiteral("店铺.html"))));
    QCOMPARE(Main->rzstspnSt->text(), QStringLiteral("已下载：") + second);
    QVERIFY(F->Dialogs.Boxes.empty());

    // A missing file fails: the end reports false, a single box names the chosen folder, and its
    // last line matches a name followed by a number in full-width brackets.
    page->download(QUrl(Base() + QStringLiteral("/no-such-file.bin")));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 4, kWebWaitMs);
    QVERIFY(!ended.at(3).at(1).toBool());
    const std::vector<std::string> boxes = BoxTexts(F->Dialogs);
    QCOMPARE(boxes.size(), size_t(1));
    const QString box = QString::fromStdString(boxes[0]);
    QVERIFY2(box.startsWith(QStringLiteral("下载失败：") + chosen) &&
                 QRegularExpression(QStringLiteral("\\n\\S+（\\d+）$")).match(box).hasMatch(),
             qPrintable(box));
    QTRY_VERIFY(Main->redtLog->toPlainText().contains(QStringLiteral("浏览器下载失败：")));
    // A failed download does not ask for the folder again either.
    QCOMPARE(asked, 2);
  }

  void tabTakesTheTitleCutOrTheAddress_data() {
    QTest::addColumn<bool>("titled");
    QTest::newRow("item page with a long title") << true;
    QTest::newRow("page without a title") << false;
  }
  void tabTakesTheTitleCutOrTheAddress() {
    QFETCH(bool, titled);
    TCaptureServer plain;
    plain.Get("/plain.htm", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body><p>没有标题</p></body></html>", "text/html;charset=utf-8");
    });
    plain.Start();
    const QString url = titled ? ItemUrl(Longest) : QString::fromStdString(plain.Url("/plain.htm"));
    // An item page's title is its item title followed by "-淘宝网"; a page without a title shows its
    // address instead.
    const QString full = titled ? Items[Longest].Title + QStringLiteral("-淘宝网") : url;
    // The text must be longer than kTitleChars, or the cut below would not be tested at all.
    QVERIFY2(full.size() > TfrmWeb::kTitleChars, qPrintable(full));

    TfrmWeb* w = Browser();
    QVERIFY(Visit(w, url));
    // The tab shows the first kTitleChars characters while its tooltip keeps the whole text.
    QTRY_COMPARE_WITH_TIMEOUT(Main->PCMain->tabText(0), full.left(TfrmWeb::kTitleChars),
                              kWebWaitMs);
    QCOMPARE(Main->PCMain->tabToolTip(0), full);
    QCOMPARE(w->idrsAddr->text(), url);
  }

  void statusPaneShowsTheAddressOfTheLinkUnderTheMouse() {
    TfrmWeb* w = Browser();
    QVERIFY(Visit(w, ShopUrl()));
    const QPoint link = At(w, QStringLiteral(".shop-list .desc a"));
    // The link must have been found and placed on screen before the pointer is moved there.
    QVERIFY(link.x() >= 0);
    QTest::mouseMove(w->WebBrowser->focusProxy(), link);
    QTRY_COMPARE_WITH_TIMEOUT(Main->rzstspnSt->text(), ItemUrl(0), kWebWaitMs);
  }

  void itemLinkMenuAddsTheItemOnceAndNothingWhileADownloadRuns() {
    TfrmWeb* w = Browser();
    QVERIFY(Visit(w, ShopUrl()));

    // Any other link keeps the engine's own menu.
    RightClick(w, At(w, QStringLiteral("#shop-hd a[href]")));
    QTRY_VERIFY_WITH_TIMEOUT(ShownMenu(w->WebBrowser), kWebWaitMs);
    QMenu* engine = ShownMenu(w->WebBrowser);
    QVERIFY(
        engine->actions().contains(w->WebBrowser->pageAction(QWebEnginePage::CopyLinkToClipboard)));
    QVERIFY(!engine->actions().contains(w->N1));
    QVERIFY(!w->pmTool->isVisible());
    QVERIFY(w->ItemId.isEmpty());
    // The engine's menu is closed so the next right click opens a fresh one.
    engine->close();

    // The first item opens the download tab and becomes its one task; a second time adds
    // nothing.
    QVERIFY(!Main->frmItemLoad);
    AddFromMenu(w, QStringLiteral(".shop-list .desc a"));
    QCOMPARE(w->ItemId, Items[0].Id);
    QVERIFY(Download());
    QCOMPARE(TaskIds(), QStringList{Items[0].Id});
    // A task added from a link carries "未知" as its title until its details are fetched.
    QCOMPARE(QString::fromStdString(Download()->Session().Tasks()[0].Title()),
             QStringLiteral("未知"));
    Main->PCMain->setCurrentIndex(TabOf(w));
    AddFromMenu(w, QStringLiteral(".shop-list .desc a"));
    QCOMPARE(TaskIds(), QStringList{Items[0].Id});
    QVERIFY(F->Dialogs.Boxes.empty());

    // While the download runs nothing is added, silently. (The item's call is held, so the
    // run lasts.)
    QVERIFY(Sim->Control(R"({"fault":{"path":"/router/rest","latency_ms":8000}})"));
    Download()->btnStart->click();
    QVERIFY(!Download()->FStop);
    Main->PCMain->setCurrentIndex(TabOf(w));
    AddFromMenu(w, QStringLiteral(".shop-list li:nth-child(2) .desc a"));
    // The browser still notes the link it was offered, but the task list keeps its single item and
    // no message appears.
    QCOMPARE(w->ItemId, Items[1].Id);
    QCOMPARE(TaskIds(), QStringList{Items[0].Id});
    QVERIFY(F->Dialogs.Boxes.empty());
  }

  void addPageSendsTheShopPageToTheDownloadWindowsPickWindow() {
    TfrmWeb* w = Browser();
    QVERIFY(Visit(w, ShopUrl()));
    w->btnAdd->click();
    QVERIFY(Download());
    QCOMPARE(Main->PCMain->currentWidget(), Main->FindTabByForm(Download()));
    // The add sends the shop page to the download window, which opens its pick window for that
    // shop.
    QTRY_VERIFY_WITH_TIMEOUT(Download()->AddLoad() && Download()->AddLoad()->isVisible(),
                             kWebWaitMs);
    // The pick window shows the read with its 停止, then the items.
    QTRY_VERIFY_WITH_TIMEOUT(!Download()->AddLoad()->Loading(), kWebWaitMs);
    QStringList picked;
    // Every item of the shop is listed ticked; both lists are sorted because the order shown is
    // not part of the check.
    for (const auto& [id, ticked] : Download()->AddLoad()->Rows()) {
      QVERIFY(ticked);
      picked << QString::fromStdString(id);
    }
    QStringList expected;
    for (const TSimItem& item : Items) expected << item.Id;
    picked.sort();
    expected.sort();
    QCOMPARE(picked, expected);
    Download()->AddLoad()->btnExit->click();
    // Closing the pick window lets the download window drop it, so AddLoad() returns null again.
    QTRY_VERIFY(!Download()->AddLoad());
  }

  void linkToANewWindowOpensInTheSameTab() {
    TfrmWeb* w = Browser();
    QVERIFY(Visit(w, ShopUrl()));
    // The link asks for a new window, yet the click below must load it in this same view.
    QCOMPARE(RunScript(w->WebBrowser->page(), "document.querySelector('.shop-list .desc a').target")
                 .toString(),
             QStringLiteral("_blank"));
    QSignalSpy loaded(w->WebBrowser->page(), &QWebEnginePage::loadFinished);
    QTest::mouseClick(w->WebBrowser->focusProxy(), Qt::LeftButton, {},
                      At(w, QStringLiteral(".shop-list .desc a")));
    QVERIFY(WaitLoaded(w, loaded, ItemUrl(0)));
    QCOMPARE(w->idrsAddr->text(), ItemUrl(0));
    QCOMPARE(Main->PCMain->count(), 1);
    // Exactly one web view exists and none stands as a top-level window, so no pop-up was made for
    // the link.
    QCOMPARE(Main->findChildren<QWebEngineView*>().size(), 1);
    for (QWidget* top : QApplication::topLevelWidgets())
      QVERIFY(!qobject_cast<QWebEngineView*>(top));
    QVERIFY(w->CanBack);  // the shop page stays behind it
  }

  void backAndForwardFollowTheHistory() {
    TfrmWeb* w = Browser();
    // A fresh browser has no history yet, so back and forward both start disabled.
    QVERIFY(!w->btnP->isEnabled() && !w->btnN->isEnabled());
    QVERIFY(Visit(w, ShopUrl()));
    QVERIFY(Visit(w, ItemUrl(1)));
    QTRY_VERIFY(w->CanBack && w->btnP->isEnabled());
    QVERIFY(!w->CanForward && !w->btnN->isEnabled());
    // After a load has finished, stop is disabled.
    QVERIFY(!w->CanStop && !w->btnC->isEnabled());

    QSignalSpy loaded(w->WebBrowser->page(), &QWebEnginePage::loadFinished);
    w->btnP->click();
    QVERIFY(WaitLoaded(w, loaded, ShopUrl()));
    QTRY_VERIFY(w->CanForward && w->btnN->isEnabled());
    QCOMPARE(w->idrsAddr->text(), ShopUrl());

    // A fresh navigation drops what lay ahead.
    QVERIFY(Visit(w, ItemUrl(2)));
    QTRY_VERIFY(!w->CanForward && !w->btnN->isEnabled());
    QVERIFY(w->btnP->isEnabled());
  }

  // Ctrl+L takes the seller to the address, chosen whole; F5 loads the page again.
  void keysForTheAddressAndReload() {
    TfrmWeb* w = Browser();
    QVERIFY(Visit(w, ShopUrl()));
    // The window must be active before the key events, so its shortcuts receive them.
    w->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    // Focus starts in the page, so Ctrl+L has to move it to the address field.
    w->WebBrowser->setFocus();
    QTest::keyClick(w->window(), Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(w->idrsAddr->hasFocus());
    QCOMPARE(w->idrsAddr->selectedText(), ShopUrl());
    QSignalSpy loaded(w->WebBrowser->page(), &QWebEnginePage::loadFinished);
    QTest::keyClick(w->window(), Qt::Key_F5);
    QVERIFY(WaitLoaded(w, loaded, ShopUrl()));
  }

  void stopAndCloseEndAPageThatHangs() {
    TfrmWeb* w = Browser();
    // Item pages now stall for 60000 ms, far longer than the browser's own wait.
    QVERIFY(Sim->Control(R"({"fault":{"path":"/item.htm","stall_ms":60000}})"));
    w->Go(QUrl(ItemUrl(3)));
    QTRY_VERIFY_WITH_TIMEOUT(w->CanStop && w->btnC->isEnabled(), kWebWaitMs);
    QVERIFY(w->Going());
    // The wait ends after its time; the window answered all along.
    QSignalSpy ended(w, &TfrmWeb::GoEnded);
    // GoEnded comes after kGoWaitMs with false, yet CanStop stays true because the page is still
    // loading.
    QVERIFY(ended.wait(TfrmWeb::kGoWaitMs + kWebWaitMs));
    QCOMPARE(ended.first().first().toBool(), false);
    QVERIFY(w->CanStop);

    // The guarded pointer turns null when the tab's form is deleted, which shows that closing the
    // tab destroyed the hanging browser.
    QPointer<TfrmWeb> gone(w);
    Main->PCMainClose();
    QVERIFY(gone.isNull());
    QCOMPARE(Main->PCMain->count(), 0);
  }

  // Cookies stay with the settings; the cache goes to the user's cache folder.
  void theCacheIsKeptInTheUsersCacheFolder() {
    // A browser is made before the shared profile is read; its result is not needed.
    Browser();
    QWebEngineProfile* profile = TWebProfile::Shared()->Profile();
    QCOMPARE(profile->persistentStoragePath(), TWebProfile::StorageFolder());
    QCOMPARE(profile->cachePath(),
             QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                 QStringLiteral("/browser"));
  }

  void homeAndTheVisitedAddresses() {
    TfrmWeb* w = Browser();
    QSignalSpy loaded(w->WebBrowser->page(), &QWebEnginePage::loadFinished);
    // The home button goes to HomePageUrl, which init set to the market's base with a trailing
    // slash.
    w->btnGoTb->click();
    QVERIFY(WaitLoaded(w, loaded, Base() + "/"));
    QVERIFY(Visit(w, ShopUrl()));
    QVERIFY(Visit(w, ItemUrl(4)));
    QStringList visited = TWebProfile::Shared()->Visited()->stringList();
    // Visited addresses are listed newest first.
    QCOMPARE(visited.mid(0, 3), (QStringList{ItemUrl(4), ShopUrl(), Base() + "/"}));

    // Typing part of an address offers the visited ones that hold it.
    w->idrsAddr->setFocus();
    w->idrsAddr->clear();
    // Only the shop address contains "search.htm", so exactly one completion is offered.
    QTest::keyClicks(w->idrsAddr, QStringLiteral("search.htm"));
    QCompleter* completer = w->idrsAddr->completer();
    QTRY_VERIFY(completer->popup()->isVisible());
    QCOMPARE(completer->completionCount(), 1);
    QCOMPARE(completer->currentCompletion(), ShopUrl());
    QTest::keyClick(completer->popup(), Qt::Key_Escape);

    // The list outlives every browser: a new one after all have closed still offers it.
    Main->PCMainClose();
    QCOMPARE(Main->PCMain->count(), 0);
    Main->btnOpenWeb->click();
    QCOMPARE(TWebProfile::Shared()->Visited()->stringList().mid(0, 3),
             (QStringList{ItemUrl(4), ShopUrl(), Base() + "/"}));
  }
};

QTEST_MAIN(BrowserTest)
#include "BrowserTest.moc"
