#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QUrl>
#include <QtTest>
#include <filesystem>

#include "GuiTestSupport.h"
#include "RecordingWorkbench.h"
#include "core/InstallConfig.h"
#include "core/SecretCipher.h"
#include "download/ItemCls.h"
#include "gui/download/DownloadSessionAdapter.h"
#include "gui/download/DownloadTaskFilter.h"
#include "gui/download/DownloadTaskModel.h"
#include "gui/download/DownloadWorkerModel.h"
#include "gui/download/frmAddLoad.h"
#include "gui/download/frmChgDownParam.h"
#include "gui/download/frmItemLoad.h"
#include "gui/main/TabSheet.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/main/frmMain.h"
#include "gui/widgets/SizePanel.h"
#include "support/MarketSim.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

constexpr int kRunMs = 90000;

// The rows of the task list as shown (sorted, filtered): every column's text.
QList<QStringList> ShownRows(const TfrmItemLoad& w) {
  QList<QStringList> rows;
  const TDownloadTaskFilter* f = w.TaskFilter();
  for (int r = 0; r < f->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < f->columnCount(); ++c) cells << f->index(r, c).data().toString();
    rows << cells;
  }
  return rows;
}

QStringList ShownIds(const TfrmItemLoad& w) {
  QStringList ids;
  for (const QStringList& row : ShownRows(w)) ids << row[0];
  return ids;
}

// Ticks the shown rows whose identifier is listed.
void Tick(TfrmItemLoad& w, const QStringList& ids) {
  TDownloadTaskFilter* f = w.TaskFilter();
  for (int r = 0; r < f->rowCount(); ++r) {
    QModelIndex index = f->index(r, TDownloadTaskModel::kNum_iid);
    if (ids.contains(index.data().toString())) f->setData(index, Qt::Checked, Qt::CheckStateRole);
  }
}

// Every model of the window checked by Qt's model tester as it changes; a broken rule stops
// the test program.
void WatchModels(TfrmItemLoad& w) {
  for (QAbstractItemModel* m :
       std::initializer_list<QAbstractItemModel*>{w.TaskModel(), w.TaskFilter(), w.WorkerModel()})
    new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::Fatal, m);
}

// What a model told its views, a line per signal: "inserted 2-4", "removed 0-0",
// "changed 1-3" (rows), "reset".
class TModelSignals : public QObject {
 public:
  explicit TModelSignals(QAbstractItemModel* model) {
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int a, int b) {
              Seen << QStringLiteral("inserted %1-%2").arg(a).arg(b);
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int a, int b) {
              Seen << QStringLiteral("removed %1-%2").arg(a).arg(b);
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
              Seen << QStringLiteral("changed %1-%2").arg(from.row()).arg(to.row());
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { Seen << "reset"; });
  }
  QStringList Take() { return std::exchange(Seen, {}); }

  QStringList Seen;
};

// "1", "2", ... "n" (from 1).
QStringList Numbers(int from, int to) {
  QStringList ids;
  for (int i = from; i <= to; ++i) ids << QString::number(i);
  return ids;
}

// Chooses `action` from the context menu of the task list as a right click opens it. Answers
// whether the menu showed it.
bool ChooseFromListMenu(TfrmItemLoad& w, const QString& action) {
  bool chosen = false;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) {
      if (a->text() != action) continue;
      chosen = true;
      a->trigger();
    }
    menu->close();
  });
  watch.start();
  QWidget* viewport = w.lvLoadList->viewport();
  const QPoint at(10, 10);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &click);
  return chosen;
}

// How long this thread has waited for a processor, in milliseconds (Linux schedstat).
double RunQueueWaitMs() {
  QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = stat.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() / 1e6 : 0;
}

struct TCatalogueItem {
  QString Id, Title;
};

}  // namespace

class DownloadWindowTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TGuiFixture> F;
  std::unique_ptr<TMarketSim> Sim;
  std::unique_ptr<TfrmItemLoad> W;
  QString Nick, Sid;
  QList<TCatalogueItem> Items;  // the first shop's, in page order

  void StartSim(int items, int pictures = 0, int latencyMs = 0) {
    TMarketSimOptions o;
    o.ItemsPerShop = items;
    o.PicturesPerItem = pictures;
    o.DescKb = 1;
    o.LatencyMs = latencyMs;
    o.ExtraArgs = {"--large-every", "0"};
    Sim = std::make_unique<TMarketSim>(o);
    InstallConfig().Set("ApiUrl", Sim->RestUrl());
    InstallConfig().Set("ShopSearchUrl", Sim->ShopSearchUrlPattern());
    F->Data.Data->conData.Db().exec(
        "insert into tAppKeyInfo(appkey,appsecret,IsOk,UseCount,ErrCount,Priority) values('" +
        TMarketSim::DefaultAppKey() + "','" + EncryptStrHex(TMarketSim::DefaultAppSecret()) +
        "',1,0,0,0)");
    const QJsonObject shop =
        QJsonDocument::fromJson(QByteArray::fromStdString(Sim->Get("/_catalogue")))
            .object()[QStringLiteral("shops")]
            .toArray()[0]
            .toObject();
    Nick = shop[QStringLiteral("nick")].toString();
    Sid = shop[QStringLiteral("sid")].toString();
    Items.clear();
    for (const QJsonValue& item : shop[QStringLiteral("items")].toArray())
      Items.push_back(
          {item[QStringLiteral("num_iid")].toString(), item[QStringLiteral("title")].toString()});
  }
  QString Base() const { return QString::fromStdString(Sim->BaseUrl()); }
  QString ItemUrl(int i) const { return Base() + QStringLiteral("/item.htm?id=") + Items[i].Id; }
  QStringList Ids(int from, int to) const {
    QStringList ids;
    for (int i = from; i < to; ++i) ids << Items[i].Id;
    return ids;
  }
  QStringList Boxes() const {
    QStringList texts;
    for (const auto& t : BoxTexts(F->Dialogs)) texts << QString::fromStdString(t);
    return texts;
  }
  // Adds items by their item page addresses, as a user types them.
  void AddByAddress(const QStringList& ids) {
    for (const QString& id : ids) {
      W->edtUrl->setText(Base() + QStringLiteral("/item.htm?id=") + id);
      W->btnUrl->click();
    }
  }
  // Clicks 启动 and waits until the run has ended.
  void Run(int workers) {
    QSignalSpy finished(W.get(), &TfrmItemLoad::RunFinished);
    W->edtThrCount->setValue(workers);
    W->btnStart->click();
    QVERIFY(!W->FStop);
    QVERIFY(finished.wait(kRunMs));
    QVERIFY(W->FStop);
  }
  // The pick window of a shop, once its page loop has ended.
  TfrmAddLoad* ShopPicked(const QString& keyword, int from, int to) {
    W->edtNick->setText(Nick);
    W->edtkeyword->setText(keyword);
    W->edtPbeg->setValue(from);
    W->edtPend->setValue(to);
    W->btnNick->click();
    TfrmAddLoad* pick = W->AddLoad();
    if (!pick) return nullptr;
    // The found items and their sorted view, filled page by page.
    new QAbstractItemModelTester(pick->lvLoadList->model(),
                                 QAbstractItemModelTester::FailureReportingMode::Fatal, pick);
    QSignalSpy ended(pick, &TfrmAddLoad::LoadingEnded);
    if (!ended.wait(kRunMs)) return nullptr;
    return W->AddLoad();
  }

 private Q_SLOTS:
  void init() {
    F = std::make_unique<TGuiFixture>();
    W = std::make_unique<TfrmItemLoad>();
    WatchModels(*W);
    W->resize(1000, 640);
    W->show();
  }
  void cleanup() {
    W.reset();
    Sim.reset();
    F.reset();
  }

  void itemAddressesBecomeTasksAndOtherInputIsRefused() {
    QCOMPARE(W->pbLoad->text(), QStringLiteral("没有任务"));
    StartSim(3);
    struct Case {
      QString Typed;
      QString Says;   // the warning, or empty
      QString Added;  // the identifier added, or empty
    };
    const QString upper = ItemUrl(0).toUpper();
    const QString https = QStringLiteral("https://127.0.0.1:1/item.htm?id=") + Items[1].Id;
    const QList<Case> cases = {
        {QStringLiteral("  "), QStringLiteral("请输入搜索网址！"), {}},
        {QStringLiteral("ftp://127.0.0.1/item.htm?id=1"),
         QStringLiteral("请输入正确的搜索网址！"),
         {}},
        {QStringLiteral("item.htm?id=1"), QStringLiteral("请输入正确的搜索网址！"), {}},
        {upper, {}, Items[0].Id},  // typed in capitals: read in lower case
        {https, {}, Items[1].Id},  // https is a web address too
        {ItemUrl(0), QStringLiteral("宝贝ID已在列表中，请重新输入！"), {}},
    };
    for (const Case& c : cases) {
      F->Dialogs.Boxes.clear();
      W->edtUrl->clear();
      W->edtNick->setFocus();
      const int before = W->Session().Tasks().Count();
      W->edtUrl->setText(c.Typed);
      W->btnUrl->click();
      QCOMPARE(Boxes(), c.Says.isEmpty() ? QStringList() : QStringList{c.Says});
      QCOMPARE(W->Session().Tasks().Count(), before + (c.Added.isEmpty() ? 0 : 1));
      if (!c.Added.isEmpty()) QVERIFY(W->GetItemOfNum_iid(c.Added));
      if (!c.Says.isEmpty()) QCOMPARE(W->focusWidget(), static_cast<QWidget*>(W->edtUrl));
      // A refused address stays for mending; a listed item's address is emptied too.
      const bool emptied = !c.Added.isEmpty() || c.Says.startsWith(QStringLiteral("宝贝ID"));
      QCOMPARE(W->edtUrl->text(), emptied ? QString() : c.Typed);
    }
    QStringList ids = Ids(0, 2);
    ids.sort();  // the list sorts by identifier
    const QString tag = W->edtItemTag->text();
    QCOMPARE(ShownRows(*W),
             (QList<QStringList>{{ids[0], "未知", tag, "等待执行", "是", "是", ""},
                                 {ids[1], "未知", tag, "等待执行", "是", "是", ""}}));
  }

  void aPageOffersItsItemsAndConfirmAddsOnlyTheNewTickedOnes() {
    StartSim(25);
    W->edtItemTag->setText(QStringLiteral("旧"));
    AddByAddress({Items[3].Id});
    W->edtItemTag->setText(QStringLiteral("新"));
    W->chkLoadImgB->setChecked(false);
    W->edtUrl->setText(Base() + "/shop/" + Sid + "/search.htm?pageNum=1");
    W->btnUrl->click();
    QVERIFY(W->Collecting());
    QVERIFY(!W->rzgrpbxInp->isEnabled());
    W->btnUrl->click();  // a second click while the page is read does nothing
    QTRY_VERIFY(W->AddLoad() && W->AddLoad()->isVisible());
    TfrmAddLoad* pick = W->AddLoad();
    QCOMPARE(pick->windowTitle(), QStringLiteral("添加下载宝贝"));
    QVERIFY(pick->isModal());
    QVERIFY(!W->isEnabled());
    QTRY_VERIFY(!W->Collecting());
    QVERIFY(W->edtUrl->text().isEmpty());
    QCOMPARE(pick->rzstspnSum->text(), QStringLiteral(" 共20条 "));
    QVERIFY(pick->btnStop->isHidden());
    QVERIFY(pick->btnPost->isEnabled());
    auto rows = pick->Rows();
    QCOMPARE(rows.size(), size_t(20));
    for (size_t i = 1; i < rows.size(); ++i) QVERIFY(rows[i - 1].first < rows[i].first);
    for (const auto& row : rows) QVERIFY(row.second);

    pick->btnCls->click();
    for (const auto& row : pick->Rows()) QVERIFY(!row.second);
    pick->btnSelAll->click();
    // Untick one; confirm.
    QAbstractItemModel* m = pick->lvLoadList->model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->index(r, 0).data().toString() == Items[5].Id)
        m->setData(m->index(r, 0), Qt::Unchecked, Qt::CheckStateRole);
    QPointer<TfrmAddLoad> gone = pick;
    pick->btnPost->click();
    // Back at once, not when the closed window is freed (which waits for the outer event loop).
    QVERIFY(W->isEnabled());
    QVERIFY(W->btnStart->isEnabled());
    QTRY_VERIFY(gone.isNull());

    QStringList expected = Ids(0, 20);
    expected.removeAll(Items[5].Id);
    expected.sort();
    QCOMPARE(ShownIds(*W), expected);
    const tItemCls* listed = W->GetItemOfNum_iid(Items[3].Id);
    QCOMPARE(listed->ItemTag(), std::string("旧"));
    QVERIFY(listed->IsLoadImgB());
    const tItemCls* added = W->GetItemOfNum_iid(Items[0].Id);
    QCOMPARE(added->ItemTag(), std::string("新"));
    QVERIFY(!added->IsLoadImgB());
    QCOMPARE(QString::fromStdString(added->Title()), Items[0].Title);

    // A page without item links offers nothing.
    F->Dialogs.Boxes.clear();
    W->edtUrl->setText(Base() + "/_catalogue");
    W->btnUrl->click();
    QTRY_VERIFY(!W->Collecting());
    QCOMPARE(Boxes(), QStringList{"未搜索到宝贝连接！"});
    QVERIFY(!W->AddLoad());
  }

  // 启动 and a shop lookup without a usable key say why before anything starts, and offer the
  // key window; without a shell the box only says why.
  void withoutAUsableKeyTheWindowSaysSoAndOffersTheKeyWindow() {
    const QString noKey = QStringLiteral("没有可用的淘宝接口密钥，请先在“淘宝接口设置”中添加密钥。");
    const QString question = QStringLiteral("\n\n是否现在打开“淘宝接口设置”？");
    struct Case {
      const char* Name;
      const char* Key;  // a key row's values, or none
      QString Says;     // the start of the box's text
    };
    const Case cases[] = {
        {"none", nullptr, noKey},
        {"all rested", "'1',0,3,9,date('now','localtime')",
         QStringLiteral("没有可用的淘宝接口密钥：所有密钥今天出错过多")},
    };
    for (const Case& c : cases) {
      F->Dialogs.Boxes.clear();
      F->Data.Data->conData.Db().exec("delete from tAppKeyInfo");
      if (c.Key)
        F->Data.Data->conData.Db().exec(
            std::string("insert into tAppKeyInfo(appkey,IsOk,UseCount,ErrCount,LastDate) "
                        "values(") + c.Key + ")");
      TRecordingWorkbench shell;
      TfrmItemLoad w(shell);
      w.AddNewItem(QStringLiteral("42"), QStringLiteral("未知"));
      QSignalSpy workers(w.WorkerModel(), &QAbstractItemModel::rowsInserted);
      F->Dialogs.Answer = true;
      w.btnStart->click();
      QVERIFY2(Boxes().size() == 1 && Boxes()[0].startsWith(c.Says) &&
                   Boxes()[0].endsWith(question),
               qPrintable(Boxes().join('|')));
      QCOMPARE(shell.Calls, QStringList{"OpenWindow AppKeys"});
      QVERIFY(w.FStop && w.btnStart->isEnabled() && !w.btnStop->isEnabled());
      QCOMPARE(workers.count(), 0);
      QCOMPARE(w.Session().Tasks()[0].GetSt(), tItemCls::kWaiting);

      // Said no: the window stays as it is. The shop lookup asks the same before its window.
      F->Dialogs.Answer = false;
      w.edtNick->setText(QStringLiteral("某店"));
      w.btnNick->click();
      QCOMPARE(Boxes().size(), 2);
      QVERIFY(Boxes()[1].startsWith(c.Says));
      QVERIFY(!w.AddLoad());
      QCOMPARE(shell.Calls, QStringList{"OpenWindow AppKeys"});
    }
    // Without a shell: the reason alone, as a warning.
    F->Dialogs.Boxes.clear();
    F->Data.Data->conData.Db().exec("delete from tAppKeyInfo");
    W->AddNewItem(QStringLiteral("42"), QStringLiteral("未知"));
    W->btnStart->click();
    QCOMPARE(Boxes(), QStringList{noKey});
    QVERIFY(W->FStop);
  }

  // A page that cannot be read is told with its address and why, in the log too; the typed
  // address stays for mending. "未搜索到宝贝连接！" is kept for a page read without items.
  void aPageThatCannotBeReadSaysWhichAndWhy() {
    StartSim(3);
    const QString refused = QStringLiteral("http://127.0.0.1:1/search.htm");
    const QString missing = Base() + QStringLiteral("/shop/") + Sid + QStringLiteral("/search.htm");
    struct Case {
      QString Address;
      std::string Fault;  // on the stand-in, or none
      QString Why;
    };
    const QList<Case> cases = {
        {refused, {}, QStringLiteral("连接被拒绝，无法连接到服务器（7）")},
        {missing, R"({"fault":{"path":"/shop/","status":404,"times":1}})",
         QStringLiteral("网页不存在（HTTP 404）")},
    };
    for (const Case& c : cases) {
      F->Dialogs.Boxes.clear();
      F->Data.Log.Lines.clear();
      if (!c.Fault.empty()) QVERIFY(Sim->Control(c.Fault));
      W->edtUrl->setText(c.Address);
      W->btnUrl->click();
      QTRY_VERIFY(!W->Collecting());
      QTRY_VERIFY(!W->AddLoad());
      QCOMPARE(Boxes(), QStringList{QStringLiteral("读取网页失败：") + c.Address + "\n" + c.Why});
      QVERIFY(F->Data.Log.Contains(
          ("读取页面" + c.Address + "失败：" + c.Why).toStdString()));
      QCOMPARE(W->edtUrl->text(), c.Address);
      QVERIFY(W->isEnabled() && W->rzgrpbxInp->isEnabled());
    }
  }

  // A page that stalls shows the pick window busy, with a 停止 that ends the read at once (the
  // read's own time-out is ten seconds); the download window is back, the address kept.
  void aStalledPageIsStoppedAtOnce() {
    StartSim(3);
    QVERIFY(Sim->Control(R"({"fault":{"path":"/shop/","stall_ms":60000}})"));
    const QString address = Base() + QStringLiteral("/shop/") + Sid + QStringLiteral("/search.htm");
    W->edtUrl->setText(address);
    W->btnUrl->click();
    QPointer<TfrmAddLoad> pick = W->AddLoad();
    QVERIFY(pick);
    QVERIFY(pick->isVisible() && pick->Loading());
    QVERIFY(pick->btnStop->isVisible() && pick->btnStop->isEnabled());
    QVERIFY(pick->RzProgressStatus->isVisible());
    QVERIFY(pick->rzstspnSt->text().contains(address));
    QTest::qWait(300);  // the request is under way
    QElapsedTimer stopping;
    stopping.start();
    pick->btnStop->click();
    QTRY_VERIFY_WITH_TIMEOUT(pick.isNull(), 5000);
    QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
    QVERIFY(Boxes().isEmpty());
    QVERIFY(W->isEnabled());
    QCOMPARE(W->edtUrl->text(), address);
  }

  // A shop whose first search page cannot be read: the reason, with the page's address.
  void aShopPageThatCannotBeReadSaysWhy() {
    StartSim(3);
    QVERIFY(Sim->Control(R"({"fault":{"path":"/shop/","status":404}})"));
    W->edtNick->setText(Nick);
    W->btnNick->click();
    QPointer<TfrmAddLoad> pick = W->AddLoad();
    QVERIFY(pick);
    QTRY_VERIFY_WITH_TIMEOUT(pick.isNull(), kRunMs);
    QCOMPARE(Boxes().size(), 1);
    const QString box = Boxes()[0];
    QVERIFY2(box.startsWith(QStringLiteral("店铺第1页（") + Base() + QStringLiteral("/shop/") +
                            Sid) &&
                 box.endsWith(QStringLiteral("）读取失败：网页不存在（HTTP 404）")),
             qPrintable(box));
    QVERIFY(F->Data.Log.Contains("店铺第1页：读取失败：网页不存在（HTTP 404）"));
  }

  void pageRangeIsCheckedBeforeTheAccount() {
    StartSim(1);
    W->edtPbeg->setValue(3);
    W->edtPend->setValue(2);
    W->btnNick->click();
    QCOMPARE(Boxes(), QStringList{"请设置正确的页码范围！"});
    QCOMPARE(W->focusWidget(), static_cast<QWidget*>(W->edtPend));
    W->edtPend->setValue(3);
    W->btnNick->click();
    QCOMPARE(Boxes(), (QStringList{"请设置正确的页码范围！", "请输入店铺帐号！"}));
    QCOMPARE(W->focusWidget(), static_cast<QWidget*>(W->edtNick));
    QVERIFY(!W->AddLoad());

    W->edtNick->setText(QStringLiteral("没有这个卖家"));
    W->btnNick->click();
    QPointer<TfrmAddLoad> pick = W->AddLoad();
    QVERIFY(pick);
    QVERIFY(!W->isEnabled());
    QTRY_VERIFY(pick.isNull());
    QCOMPARE(Boxes().last(), QStringLiteral("读取店铺信息失败！"));
    QVERIFY(W->isEnabled());
  }

  void aShopsPagesByRangeAndKeyword() {
    StartSim(45);
    // Page 2 alone: the shop's items 21 to 40, and its best seller that later pages repeat.
    TfrmAddLoad* pick = ShopPicked({}, 2, 2);
    QVERIFY(pick);
    QCOMPARE(pick->rzstspnSum->text(), QStringLiteral(" 共21条 "));
    QVERIFY(pick->rzstspnSt->text().isEmpty());
    QVERIFY(pick->btnStop->isHidden());
    QStringList found;
    for (const auto& row : pick->Rows()) found << QString::fromStdString(row.first);
    found.sort();
    QStringList page2 = Ids(20, 40) << Items[0].Id;
    page2.sort();
    QCOMPARE(found, page2);
    pick->btnExit->click();
    QTRY_VERIFY(!W->AddLoad());
    QCOMPARE(W->Session().Tasks().Count(), 0);

    // Two words, Chinese, with a space: the items whose titles hold both.
    const QStringList words = Items[7].Title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString keyword = words.first() + QStringLiteral(" ") + words.last();
    QStringList expected;
    for (const auto& item : Items)
      if (item.Title.contains(words.first()) && item.Title.contains(words.last()))
        expected << item.Id;
    expected.sort();
    pick = ShopPicked(keyword, 1, 9999);
    QVERIFY(pick);
    pick->btnPost->click();
    QTRY_VERIFY(!W->AddLoad());
    QCOMPARE(ShownIds(*W), expected);
  }

  void onlyNewLeavesTheStoredItemsOfAShopOut() {
    StartSim(45);
    auto& db = F->Data.Data->conData.Db();
    for (int i : {0, 3, 7}) db.exec("insert into tItem(num_iid,title) values('" + Items[i].Id.toStdString() + "','x')");
    TRecordingWorkbench shell;
    W = std::make_unique<TfrmItemLoad>(shell);
    W->show();
    QVERIFY(!W->chkOnlyNew->isChecked());
    W->chkOnlyNew->setChecked(true);
    TfrmAddLoad* pick = ShopPicked({}, 1, 1);
    QVERIFY(pick);
    const int found = static_cast<int>(pick->Rows().size());
    QVERIFY(found >= 10);
    pick->btnPost->click();
    QTRY_VERIFY(!W->AddLoad());
    const QString told = QStringLiteral("找到 %1 个宝贝：已在库中 3 个，新宝贝 %2 个").arg(found).arg(found - 3);
    QVERIFY(F->Data.Log.Contains(told.toStdString()));
    QCOMPARE(shell.Statuses.back(), told);
    QCOMPARE(W->Session().Tasks().Count(), found - 3);
    for (int i : {0, 3, 7}) QVERIFY(!W->GetItemOfNum_iid(Items[i].Id));
    QVERIFY(W->GetItemOfNum_iid(Items[1].Id));

    // Unticked, a shop's items are all added as before.
    W->chkOnlyNew->setChecked(false);
    pick = ShopPicked({}, 1, 1);
    QVERIFY(pick);
    pick->btnPost->click();
    QTRY_VERIFY(!W->AddLoad());
    QCOMPARE(W->Session().Tasks().Count(), found);
    W.reset();  // before the shell it holds
  }

  void storedItemsComeBackAsTasksOnlyWhileIdle() {
    F->Data.Data->conData.Db().exec(
        "insert into tItem(num_iid,title) values('501','甲'),('502','乙'),('503','丙')");
    TStoredChoice choice;
    choice.ItemIDs = {3, 1, 99};
    QString error;
    QCOMPARE(W->AddStoredItems(choice, error), 2);
    QCOMPARE(ShownIds(*W), (QStringList{"501", "503"}));
    QVERIFY(F->Data.Log.Contains("更新宝贝：新增2个下载任务"));
    // The tasks keep the item's own tag: a refresh is no new download.
    QVERIFY(W->GetItemOfNum_iid(QStringLiteral("503"))->ItemTag().empty());
    W->ShowSt(false);  // as while workers run
    QCOMPARE(W->AddStoredItems(choice, error), -1);
    QCOMPARE(error, QStringLiteral("宝贝下载正在进行，请先停止任务后再更新宝贝。"));
    W->ShowSt(true);
  }

  void shopLoadingCanBeStoppedAndRefusesToClose() {
    StartSim(200, 0, 150);
    W->edtNick->setText(Nick);
    W->btnNick->click();
    QPointer<TfrmAddLoad> pick = W->AddLoad();
    QVERIFY(pick);
    QTRY_VERIFY(pick->isVisible() && pick->rzstspnSum->text() != QStringLiteral(" 共0条 "));
    QVERIFY(pick->btnStop->isVisible());
    QVERIFY(pick->RzProgressStatus->isVisible());
    QVERIFY(!pick->btnPost->isEnabled() && !pick->btnExit->isEnabled());
    QVERIFY(!pick->close());
    QCOMPARE(Boxes(), QStringList{"请先停止下载！"});
    W->btnNick->click();  // the download window is disabled; a click that gets there is ignored
    QCOMPARE(W->AddLoad(), pick.data());

    QSignalSpy ended(pick.data(), &TfrmAddLoad::LoadingEnded);
    pick->btnStop->click();
    QVERIFY(ended.wait(kRunMs));
    QVERIFY(pick->btnStop->isHidden());
    QVERIFY(pick->btnPost->isEnabled());
    const int rows = static_cast<int>(pick->Rows().size());
    QVERIFY2(rows >= 20 && rows < 200, qPrintable(QString::number(rows)));
    QVERIFY(pick->close());
    QTRY_VERIFY(pick.isNull());
    QVERIFY(W->isEnabled());
  }

  void changeAndDownloadAgainActOnTickedRows() {
    StartSim(4);
    AddByAddress(Ids(0, 4));
    W->btnChg->click();
    QCOMPARE(Boxes(), QStringList{"请选择需要改修的任务！"});

    Tick(*W, {Items[0].Id, Items[2].Id});
    W->edtItemTag->setText(QStringLiteral("预设"));
    bool shown =
        WithModal<TfrmChgDownParam>([&] { W->btnChg->click(); },
                                    [](TfrmChgDownParam* d) {
                                      QCOMPARE(d->windowTitle(), QStringLiteral("修改下载参数"));
                                      QCOMPARE(d->edtItemTag->text(), QStringLiteral("预设"));
                                      QVERIFY(d->chkLoadImgA->isChecked());
                                      d->edtItemTag->setText(QStringLiteral(" 秋季 "));
                                      d->chkLoadImgA->setChecked(false);
                                      d->btnO->click();
                                    });
    QVERIFY(shown);
    const auto rows = ShownRows(*W);
    for (int i = 0; i < 4; ++i) {
      const bool ticked = rows[i][0] == Items[0].Id || rows[i][0] == Items[2].Id;
      QCOMPARE(rows[i][2], ticked ? QStringLiteral("秋季")
                                  : QString::fromStdString(TDownloadSession::TodayTag()));
      QCOMPARE(rows[i][4], ticked ? QStringLiteral("否") : QStringLiteral("是"));
    }
    shown = WithModal<TfrmChgDownParam>([&] { W->btnChg->click(); },
                                        [](TfrmChgDownParam* d) {
                                          d->edtItemTag->setText(QStringLiteral("不要"));
                                          d->btnC->click();
                                        });
    QVERIFY(shown);
    QCOMPARE(W->GetItemOfNum_iid(Items[0].Id)->ItemTag(), std::string("秋季"));

    // Item 1 fails; 重新下载 on ticked rows resets only those that are not waiting.
    QVERIFY(Sim->Control(R"({"fault":{"path":"/router/rest","item":")" + Items[1].Id.toStdString() +
                         R"(","error_code":15}})"));
    Run(2);
    QCOMPARE(W->GetItemOfNum_iid(Items[1].Id)->GetSt(), tItemCls::kFailed);
    QCOMPARE(W->GetItemOfNum_iid(Items[1].Id)->Remark(),
             std::string("下載宝贝信息失败！（平台错误 15：Remote service error）"));
    QCOMPARE(W->pbLoad->text(), QStringLiteral("4 / 4（错误 1）"));
    QVERIFY(W->GetItemOfNum_iid(Items[0].Id)->Title() != "未知");
    W->Session().AddNewItem("42", "未知");
    QVERIFY(W->TaskModel()->CheckedTasks().empty());  // the ticks went with the run
    Tick(*W, {Items[1].Id, Items[2].Id, "42"});
    W->btnReLoad->click();
    for (const QString& id : {Items[1].Id, Items[2].Id, QStringLiteral("42")}) {
      QCOMPARE(W->GetItemOfNum_iid(id)->GetSt(), tItemCls::kWaiting);
      QCOMPARE(W->GetItemOfNum_iid(id)->Remark(), std::string());
    }
    QCOMPARE(W->GetItemOfNum_iid(Items[0].Id)->GetSt(), tItemCls::kLoaded);

    // 删除 removes the ticked rows with their tasks once the seller has said yes.
    F->Dialogs.Answer = true;
    W->BtnDelete->click();
    QStringList left{Items[0].Id, Items[3].Id};
    left.sort();
    QCOMPARE(ShownIds(*W), left);
    QVERIFY(!W->GetItemOfNum_iid(QStringLiteral("42")));
  }

  // With "仅显示错误" on, the buttons act on the ticked rows in sight; ticks the filter hides
  // stay as they are, and 删除 says how many it will remove.
  void ticksTheFilterHidesAreLeftAlone() {
    const QStringList ids{"101", "102", "103", "104", "105"};
    for (const QString& id : ids) {
      tItemCls& task = W->AddNewItem(id, QStringLiteral("未知"));
      task.SetGetSt(id == "101" || id == "103" ? tItemCls::kLoaded : tItemCls::kFailed);
    }
    const std::string today = W->edtItemTag->text().toStdString();
    Tick(*W, ids);
    W->chkOnlyErr->setChecked(true);
    QCOMPARE(ShownIds(*W), (QStringList{"102", "104", "105"}));
    auto task = [&](const char* id) { return W->GetItemOfNum_iid(QString::fromLatin1(id)); };

    QVERIFY(WithModal<TfrmChgDownParam>([&] { W->btnChg->click(); },
                                        [](TfrmChgDownParam* d) {
                                          d->edtItemTag->setText(QStringLiteral("秋季"));
                                          d->btnO->click();
                                        }));
    for (const char* id : {"101", "102", "103", "104", "105"})
      QCOMPARE(task(id)->ItemTag(),
               QByteArray(id) == "101" || QByteArray(id) == "103" ? today : std::string("秋季"));

    W->btnReLoad->click();
    for (const char* id : {"101", "102", "103", "104", "105"})
      QCOMPARE(task(id)->GetSt(), QByteArray(id) == "101" || QByteArray(id) == "103"
                                      ? tItemCls::kLoaded
                                      : tItemCls::kWaiting);

    task("102")->SetGetSt(tItemCls::kFailed);  // as a worker would: shown with the next tick
    QTRY_COMPARE(ShownIds(*W), QStringList{"102"});
    const QString question =
        QStringLiteral("是否删除选中的 1 个任务？\n（另有 4 个选中的任务未显示，不会删除。）");
    F->Dialogs.Answer = false;
    W->BtnDelete->click();
    QCOMPARE(Boxes(), QStringList{question});
    QCOMPARE(W->Session().Tasks().Count(), 5);
    F->Dialogs.Answer = true;
    W->BtnDelete->click();
    QCOMPARE(Boxes(), (QStringList{question, question}));
    W->chkOnlyErr->setChecked(false);
    QCOMPARE(ShownIds(*W), (QStringList{"101", "103", "104", "105"}));

    F->Dialogs.Boxes.clear();
    W->chkOnlyErr->setChecked(true);
    W->BtnDelete->click();
    QCOMPARE(Boxes(), QStringList{"请选择需要删除的任务！"});
    QCOMPARE(W->Session().Tasks().Count(), 4);
  }

  void failedTasksAreFoundAndDownloadedAgainAtOnce() {
    StartSim(5);
    AddByAddress(Ids(0, 5));
    for (int i : {1, 3})
      QVERIFY(Sim->Control(R"({"fault":{"path":"/router/rest","item":")" +
                           Items[i].Id.toStdString() + R"(","error_code":15}})"));
    Run(3);
    W->chkOnlyErr->setChecked(true);
    QStringList failed{Items[1].Id, Items[3].Id};
    failed.sort();
    QCOMPARE(ShownIds(*W), failed);
    QVERIFY(W->lblProgress->text().contains(QStringLiteral("完成 3　错误 2　等待 0")));
    QVERIFY(Sim->Control(R"({"clear_faults":true})"));
    W->btnReLoadErr->click();
    QVERIFY(ShownIds(*W).isEmpty());
    W->chkOnlyErr->setChecked(false);
    Run(2);
    QCOMPARE(W->Session().Counts().Loaded, 5);
    W->btnReLoadErr->click();
    QCOMPARE(Boxes(), QStringList{"没有下载错误的任务。"});
  }

  void fiveWorkersForTwoTasks() {
    StartSim(2, 0, 300);
    AddByAddress(Ids(0, 2));
    QSignalSpy added(W->WorkerModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(W->WorkerModel(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy finished(W.get(), &TfrmItemLoad::RunFinished);
    W->edtThrCount->setValue(5);
    W->btnStart->click();
    QCOMPARE(added.count(), 5);
    QCOMPARE(W->lvThrList->model()->rowCount(), 5);
    QCOMPARE(W->lvThrList->model()->index(4, 0).data().toString(), QStringLiteral("线程4"));
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 3, kRunMs);
    QVERIFY(!W->FStop);
    QCOMPARE(W->lvThrList->model()->rowCount(), 2);
    // While running: status pictures instead of tick boxes, and only 停止 works.
    QVERIFY(!W->TaskModel()->ShowChecks());
    for (QWidget* b :
         std::initializer_list<QWidget*>{W->btnStart, W->BtnDelete, W->btnChg, W->btnReLoad,
                                         W->btnNew, W->btnSave, W->btnOpen, W->rzgrpbxInp})
      QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(W->btnStop->isEnabled());
    QVERIFY(finished.wait(kRunMs));
    QCOMPARE(W->lvThrList->model()->rowCount(), 0);
    QVERIFY(W->TaskModel()->ShowChecks());
    QVERIFY(W->btnStart->isEnabled() && !W->btnStop->isEnabled());
    QCOMPARE(W->Session().Counts().Loaded, 2);
  }

  void stopLeavesUnfinishedTasksWaiting() {
    StartSim(30, 0, 100);
    TfrmAddLoad* pick = ShopPicked({}, 1, 9999);
    QVERIFY(pick);
    pick->btnPost->click();
    QTRY_VERIFY(!W->AddLoad());
    QSignalSpy finished(W.get(), &TfrmItemLoad::RunFinished);
    W->edtThrCount->setValue(2);
    W->btnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(W->Session().Counts().Loaded >= 2, kRunMs);
    W->btnStop->click();
    QVERIFY(!W->btnStop->isEnabled());
    QVERIFY(finished.wait(kRunMs));
    const TDownloadCounts c = W->Session().Counts();
    QCOMPARE(c.Loading, 0);
    QCOMPARE(c.Failed, 0);
    QVERIFY(c.Waiting > 0);
    QCOMPARE(c.Loaded + c.Waiting, 30);
    for (int i = 0; i < W->Session().Tasks().Count(); ++i)
      if (W->Session().Tasks()[i].GetSt() == tItemCls::kWaiting)
        QCOMPARE(W->Session().Tasks()[i].Remark(), std::string());
  }

  void closingIsRefusedWhileRunningAndTheExitStopsAndWaits() {
    StartSim(40, 1, 100);
    W.reset();
    auto main = std::make_unique<TfrmMain>();
    main->show();
    main->actItemLoad->trigger();
    main->actItemLoad->trigger();
    QCOMPARE(main->PCMain->count(), 1);
    QPointer<TfrmItemLoad> w = qobject_cast<TfrmItemLoad*>(main->frmItemLoad.data());
    QVERIFY(w);
    WatchModels(*w);
    QCOMPARE(main->PCMain->tabText(0), QStringLiteral("宝贝下载"));
    for (const QString& id : Ids(0, 40)) w->AddNewItem(id, QStringLiteral("未知"));
    w->btnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->Session().Counts().Loaded >= 1, kRunMs);
    QTRY_VERIFY(main->PCMain->tabText(0).startsWith(QStringLiteral("宝贝下载 (")));
    QVERIFY(main->PCMain->tabText(0).endsWith(QStringLiteral("/40)")));

    // The tab's close button and the program's close both meet the refusal.
    main->PCMainClose();
    F->Dialogs.Answer = true;
    QVERIFY(!main->close());
    QCOMPARE(Boxes(), (QStringList{"请先停止任务...", "是否确定退出系统？", "请先停止任务..."}));
    QVERIFY(w);
    QCOMPARE(main->PCMain->count(), 1);
    QVERIFY(!w->FStop);

    // When the program leaves all the same, the window stops its workers and waits for them
    // while their steps keep being served.
    MyComm->SetbIsExit(true);
    QVERIFY(w->MyCloseQuery());
    QVERIFY(main->close());
    QVERIFY(w.isNull());
    QCOMPARE(main->PCMain->count(), 0);
    const int stored = F->Data.Data->conData.Db().execAndGet("select count(*) from tItem").getInt();
    QVERIFY2(stored >= 1 && stored < 40, qPrintable(QString::number(stored)));
  }

  // A shop being read holds the tab as running workers do: its 停止 is on screen from the
  // start, and the tasks already listed stay.
  void closingTheTabIsRefusedWhileAShopIsRead() {
    StartSim(200, 0, 150);
    W.reset();
    auto main = std::make_unique<TfrmMain>();
    main->show();
    main->actItemLoad->trigger();
    QPointer<TfrmItemLoad> w = qobject_cast<TfrmItemLoad*>(main->frmItemLoad.data());
    QVERIFY(w);
    WatchModels(*w);
    for (const QString& id : Ids(0, 3)) w->AddNewItem(id, QStringLiteral("未知"));
    w->edtNick->setText(Nick);
    w->btnNick->click();
    QPointer<TfrmAddLoad> pick = w->AddLoad();
    QVERIFY(pick);
    QVERIFY(pick->isVisible());
    QVERIFY(pick->btnStop->isVisible() && pick->btnStop->isEnabled());
    QVERIFY(w->Busy());

    main->PCMainClose();
    QCOMPARE(Boxes(), QStringList{"请先停止任务..."});
    QVERIFY(w);
    QCOMPARE(main->PCMain->count(), 1);
    QCOMPARE(w->Session().Tasks().Count(), 3);

    QTRY_VERIFY_WITH_TIMEOUT(pick->rzstspnSum->text() != QStringLiteral(" 共0条 "), kRunMs);
    QSignalSpy ended(pick.data(), &TfrmAddLoad::LoadingEnded);
    pick->btnStop->click();
    QVERIFY(!pick->btnStop->isEnabled());
    pick->btnStopClick();  // a second click that gets through changes nothing
    QCOMPARE(pick->rzstspnSt->text(), QStringLiteral("正在停止..."));
    QVERIFY(ended.wait(kRunMs));
    QVERIFY(pick->btnStop->isHidden() && !pick->btnStop->isEnabled());
    const int rows = static_cast<int>(pick->Rows().size());
    QVERIFY2(rows >= 20 && rows < 200, qPrintable(QString::number(rows)));
    pick->btnPost->click();
    QTRY_VERIFY(pick.isNull());
    QCOMPARE(w->Session().Tasks().Count(), rows);  // the three listed are on the first page

    F->Dialogs.Boxes.clear();
    main->PCMainClose();
    QVERIFY(Boxes().isEmpty());
    QTRY_VERIFY(w.isNull());
  }

  void leavingWithTheMainWindowGoneStillWaits() {
    StartSim(40, 1, 100);
    W.reset();
    auto main = std::make_unique<TfrmMain>();
    main->actItemLoad->trigger();
    auto* w = qobject_cast<TfrmItemLoad*>(main->frmItemLoad.data());
    WatchModels(*w);
    for (const QString& id : Ids(0, 40)) w->AddNewItem(id, QStringLiteral("未知"));
    w->edtThrCount->setValue(5);
    w->btnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->Session().Counts().Loaded >= 1, kRunMs);
    main.reset();  // as when the event loop has ended under a running download
    QVERIFY(MyComm->bStopGet);
  }

  void aSavedListOpensAsTheSameRowsAndABrokenOneChangesNothing() {
    StartSim(4);
    AddByAddress(Ids(0, 4));
    QVERIFY(Sim->Control(R"({"fault":{"path":"/router/rest","item":")" + Items[2].Id.toStdString() +
                         R"(","error_code":15}})"));
    Tick(*W, {Items[3].Id});
    WithModal<TfrmChgDownParam>([&] { W->btnChg->click(); },
                                [](TfrmChgDownParam* d) {
                                  d->edtItemTag->setText(QStringLiteral("冬季"));
                                  d->chkLoadImgB->setChecked(false);
                                  d->btnO->click();
                                });
    Run(2);
    const QList<QStringList> saved = ShownRows(*W);
    const QString file = QString::fromStdString((F->Data.Dir / "任务.json").string());
    W->ChooseTaskFile = [&](bool forSave) {
      return forSave || QFileInfo::exists(file) ? file : QString();
    };
    W->btnSave->click();
    QVERIFY(QFileInfo::exists(file));

    // 新建 asks first; No keeps the list.
    F->Dialogs.Answer = false;
    W->btnNew->click();
    QCOMPARE(ShownRows(*W), saved);
    F->Dialogs.Answer = true;
    W->btnNew->click();
    QCOMPARE(Boxes(), (QStringList{"是否清空任务列表？", "是否清空任务列表？"}));
    QVERIFY(ShownRows(*W).isEmpty());

    W->btnOpen->click();
    QCOMPARE(ShownRows(*W), saved);
    W->btnOpen->click();  // merged by identifier: nothing twice
    QCOMPARE(ShownRows(*W), saved);

    const QString broken = QString::fromStdString(
        (std::filesystem::path(VISTREL_TEST_DATA) / "download" / "BrokenTaskWithoutId.json")
            .string());
    W->ChooseTaskFile = [&](bool) { return broken; };
    F->Dialogs.Boxes.clear();
    W->btnOpen->click();
    QCOMPARE(Boxes().size(), 1);
    QVERIFY(Boxes()[0].startsWith(QStringLiteral("打开任务列表失败：第 2 个任务没有数字ID")));
    QVERIFY(Boxes()[0].endsWith(QStringLiteral("任务列表没有改变。")));
    QCOMPARE(ShownRows(*W), saved);

    // Identifiers that are not an item's are named as written, and nothing is added.
    const QString notIds = QString::fromStdString(
        (std::filesystem::path(VISTREL_TEST_DATA) / "download" / "BrokenNotItemIds.json").string());
    W->ChooseTaskFile = [&](bool) { return notIds; };
    F->Dialogs.Boxes.clear();
    W->btnOpen->click();
    QCOMPARE(Boxes().size(), 1);
    QVERIFY2(Boxes()[0].startsWith(QStringLiteral("打开任务列表失败：有 3 个任务的数字ID")),
             qPrintable(Boxes()[0]));
    for (const QString& named : {QStringLiteral("“abc”"), QStringLiteral("“../../etc/passwd”"),
                                 QStringLiteral("“ 46629061464 ”")})
      QVERIFY2(Boxes()[0].contains(named), qPrintable(named));
    QCOMPARE(ShownRows(*W), saved);
  }

  void tenThousandTasksArriveAsOneInsertion() {
    QSignalSpy inserted(W->TaskModel(), &QAbstractItemModel::rowsInserted);
    std::vector<TSavedTask> many(10000);
    for (int i = 0; i < 10000; ++i) many[i].Num_iid = std::to_string(1000000 + (i * 7919) % 10000);
    QCOMPARE(W->Session().AddSavedTasks(many), 10000);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(W->lvLoadList->model()->rowCount(), 10000);
    QCOMPARE(W->lvLoadList->model()->index(0, 0).data().toString(), QStringLiteral("1000000"));
    QCOMPARE(W->lvLoadList->model()->index(9999, 0).data().toString(), QStringLiteral("1009999"));
    W->lvLoadList->scrollToBottom();
    // Ticked rows go with their tasks.
    for (int r : {5, 6, 7, 9000})
      W->lvLoadList->model()->setData(W->lvLoadList->model()->index(r, 0), Qt::Checked,
                                      Qt::CheckStateRole);
    F->Dialogs.Answer = true;
    W->BtnDelete->click();
    QCOMPARE(W->lvLoadList->model()->rowCount(), 9996);
    QCOMPARE(W->lvLoadList->model()->index(5, 0).data().toString(), QStringLiteral("1000008"));
  }

  void theBrowsersWayIn() {
    StartSim(25);
    QVERIFY(W->FStop);
    QVERIFY(!W->GetItemOfNum_iid(Items[0].Id));
    tItemCls& task = W->AddNewItem(Items[0].Id, QStringLiteral("未知"));
    QCOMPARE(W->GetItemOfNum_iid(Items[0].Id), &task);
    QCOMPARE(task.ItemTag(), W->edtItemTag->text().toStdString());
    W->edtUrl->setText(Base() + "/shop/" + Sid + "/search.htm?pageNum=2");
    W->btnUrl->click();
    QTRY_VERIFY(W->AddLoad() && W->AddLoad()->isVisible());
    QTRY_VERIFY(!W->Collecting());
    QCOMPARE(W->AddLoad()->rzstspnSum->text(), QStringLiteral(" 共6条 "));  // with the best seller
    W->AddLoad()->btnPost->click();
    QTRY_VERIFY(!W->AddLoad());
    QCOMPARE(W->Session().Tasks().Count(), 6);
  }

  // The task model alone, over a session: each kind of edit and the signals its views get.
  // Rows come and go in the edit's own signal, many tasks in one; a worker's changes wait for
  // the next tick (or the run's end) and merge by row.
  void theTaskModelTellsEachEditAsItHappens() {
    struct TCase {
      const char* Name;
      int Listed;                                     // tasks "1" to Listed before the edit
      std::function<void(TDownloadSession&)> Before;  // shown before the edit, when given
      std::function<void(TDownloadSession&, IDownloadObserver&)> Edit;
      QStringList Now;    // the signals while the edit runs
      QStringList Later;  // those of the next tick
      QStringList Rows;   // the identifiers after, in row order
    };
    auto task = [](TDownloadSession& s, int id) { return s.GetItemOfNum_iid(std::to_string(id)); };
    auto tasks = [task](TDownloadSession& s, std::initializer_list<int> ids) {
      std::vector<const tItemCls*> list;
      for (int id : ids) list.push_back(task(s, id));
      return list;
    };
    auto everyOther = [task](TDownloadSession& s, int from, int to) {
      std::vector<const tItemCls*> list;
      for (int id = from; id <= to; id += 2) list.push_back(task(s, id));
      return list;
    };
    auto odd = [](int to) {
      QStringList ids;
      for (int i = 1; i <= to; i += 2) ids << QString::number(i);
      return ids;
    };
    const QList<TCase> cases = {
        {"one added",
         2,
         {},
         [](TDownloadSession& s, auto&) { s.AddNewItem("3", "丙"); },
         {"inserted 2-2"},
         {},
         Numbers(1, 3)},
        {"found items, the listed passed over",
         2,
         {},
         [](TDownloadSession& s, auto&) {
           tItemUrlList found;
           for (const char* id : {"3", "2", "4", "5"}) found.MyAdd({id, "新"});
           s.AddItems(found);
         },
         {"inserted 2-4"},
         {},
         QStringList{"1", "2", "3", "4", "5"}},
        {"a saved list of a thousand",
         0,
         {},
         [](TDownloadSession& s, auto&) {
           std::vector<TSavedTask> saved(1000);
           for (int i = 0; i < 1000; ++i) saved[i].Num_iid = std::to_string(i + 1);
           s.AddSavedTasks(saved);
         },
         {"inserted 0-999"},
         {},
         Numbers(1, 1000)},
        {"options of three changed",
         5,
         {},
         [tasks](TDownloadSession& s, auto&) {
           s.ChangeOptions(tasks(s, {4, 1, 2}), {"秋", false, true});
         },
         {"changed 0-1", "changed 3-3"},
         {},
         Numbers(1, 5)},
        {"every other of two hundred changed: one range",
         200,
         {},
         [everyOther](TDownloadSession& s, auto&) { s.ChangeOptions(everyOther(s, 1, 200), {}); },
         {"changed 0-198"},
         {},
         Numbers(1, 200)},
        {"failed ones downloaded again",
         4,
         {},
         [task](TDownloadSession& s, auto& o) {
           task(s, 2)->SetGetSt(tItemCls::kFailed);
           task(s, 3)->SetGetSt(tItemCls::kFailed);
           o.Finished();  // those two shown first
           s.ReDownload(s.TasksOf(tItemCls::kFailed));
         },
         {"changed 1-2", "changed 1-2"},
         {},
         Numbers(1, 4)},
        {"a worker's changes wait and merge by row",
         3,
         {},
         [task](TDownloadSession& s, auto&) {
           task(s, 3)->SetGetSt(tItemCls::kLoading);
           task(s, 1)->SetTitle("甲");
           task(s, 3)->SetRemark("下载完成");
         },
         {},
         {"changed 0-0", "changed 2-2"},
         Numbers(1, 3)},
        {"one removed",
         3,
         {},
         [tasks](TDownloadSession& s, auto&) { s.DeleteItems(tasks(s, {2})); },
         {"removed 1-1"},
         {},
         QStringList{"1", "3"}},
        {"stretches removed, the last first",
         6,
         {},
         [tasks](TDownloadSession& s, auto&) {
           s.DeleteItems(tasks(s, {5, 2, 3}));
         },
         {"removed 4-4", "removed 1-2"},
         {},
         QStringList{"1", "4", "6"}},
        {"twenty stretches removed: the views start afresh",
         40,
         {},
         [everyOther](TDownloadSession& s, auto&) { s.DeleteItems(everyOther(s, 2, 40)); },
         {"reset"},
         {},
         odd(40)},
        {"a thousand cleared",
         1000,
         {},
         [](TDownloadSession& s, auto&) {
           std::vector<const tItemCls*> all;
           for (int i = 0; i < s.Tasks().Count(); ++i) all.push_back(&s.Tasks()[i]);
           s.DeleteItems(all);
         },
         {"removed 0-999"},
         {},
         {}},
        {"a change waiting while rows before it leave: shown on its new row",
         4,
         {},
         [task, tasks](TDownloadSession& s, auto&) {
           task(s, 4)->SetRemark("下载完成");
           s.DeleteItems(tasks(s, {1}));
         },
         {"removed 0-0"},
         {"changed 2-2"},
         QStringList{"2", "3", "4"}},
        {"a change waiting on a task that leaves: nothing",
         3,
         {},
         [task, tasks](TDownloadSession& s, auto&) {
           task(s, 2)->SetRemark("下载完成");
           s.DeleteItems(tasks(s, {2}));
         },
         {"removed 1-1"},
         {},
         QStringList{"1", "3"}},
        {"the run's end shows the changes waiting",
         3,
         {},
         [task](TDownloadSession& s, auto& o) {
           task(s, 2)->SetRemark("下载完成");
           o.Finished();
         },
         {"changed 1-1"},
         {},
         Numbers(1, 3)},
    };
    for (const TCase& c : cases) {
      TDownloadSessionAdapter adapter;
      TDownloadSession session(adapter.Observer());
      TDownloadTaskModel model(&adapter);
      QAbstractItemModelTester tester(&model,
                                      QAbstractItemModelTester::FailureReportingMode::Fatal);
      for (int i = 1; i <= c.Listed; ++i) session.AddNewItem(std::to_string(i), "未知");
      if (c.Before) c.Before(session);
      adapter.Observer()->Finished();
      QCOMPARE(model.rowCount(), c.Listed);
      TModelSignals seen(&model);
      QSignalSpy tick(&model, &QAbstractItemModel::dataChanged);
      c.Edit(session, *adapter.Observer());
      QVERIFY2(seen.Take() == c.Now, c.Name);
      tick.clear();
      if (!c.Later.isEmpty()) QVERIFY2(tick.wait(5000), c.Name);
      adapter.Observer()->Finished();  // whatever still waits
      QVERIFY2(seen.Take() == c.Later, c.Name);
      QStringList rows;
      for (int r = 0; r < model.rowCount(); ++r) rows << model.index(r, 0).data().toString();
      QVERIFY2(rows == c.Rows, c.Name);
      for (int r = 0; r < model.rowCount(); ++r)
        QCOMPARE(model.Task(r), session.GetItemOfNum_iid(rows[r].toStdString()));
    }
  }

  // The option dialog shows the options it is given and gives back those chosen.
  void theOptionDialogGivesBackWhatItShowsOrIsChosen() {
    auto same = [](const TDownloadTaskOptions& a, const TDownloadTaskOptions& b) {
      return a.ItemTag == b.ItemTag && a.IsLoadImgA == b.IsLoadImgA && a.IsLoadImgB == b.IsLoadImgB;
    };
    const QList<TDownloadTaskOptions> given = {{"20240520", true, true},
                                               {"秋季 新款", false, true},
                                               {"", true, false},
                                               {"x", false, false}};
    for (const TDownloadTaskOptions& o : given) {
      TfrmChgDownParam d(o, W.get());
      QCOMPARE(d.edtItemTag->text(), QString::fromStdString(o.ItemTag));
      QCOMPARE(d.chkLoadImgA->isChecked(), o.IsLoadImgA);
      QCOMPARE(d.chkLoadImgB->isChecked(), o.IsLoadImgB);
      QVERIFY(same(d.Options(), o));
    }
    // At the box itself: a check box stretched across its row is not clicked beside its text.
    auto Click = [](QCheckBox* box) {
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    };
    TfrmChgDownParam d({"20240520", true, true}, W.get());
    d.show();
    d.edtItemTag->setText(QStringLiteral(" 冬季 "));
    Click(d.chkLoadImgA);
    QVERIFY(same(d.Options(), {" 冬季 ", false, true}));
    Click(d.chkLoadImgB);
    Click(d.chkLoadImgA);
    QVERIFY(same(d.Options(), {" 冬季 ", true, false}));
  }

  // The pick window hands over the ticked items in the order shown, whoever opened it, and
  // reaches into no other window.
  void thePickWindowHandsOverTheTickedItems() {
    tItemUrlList found;
    for (const char* id : {"30", "10", "20", "40"}) found.MyAdd({id, std::string("宝贝") + id});
    auto* pick = new TfrmAddLoad;
    QPointer<TfrmAddLoad> gone = pick;
    QList<QStringList> handed;
    connect(pick, &TfrmAddLoad::ItemsPicked, this, [&](const tItemUrlList& items) {
      QStringList list;
      for (const tItemUrl& item : items.Items())
        list << QString::fromStdString(item.ItemID + " " + item.Text);
      handed << list;
    });
    pick->ShowItems(found);
    QAbstractItemModel* m = pick->lvLoadList->model();
    m->setData(m->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);  // "30" in sight
    pick->btnPost->click();
    QCOMPARE(handed, (QList<QStringList>{{"10 宝贝10", "20 宝贝20", "40 宝贝40"}}));
    QTRY_VERIFY(gone.isNull());
  }

  // Both lists sort their texts in place of strings made per comparison: the order must be
  // the one QString gives, both ways, for every kind of text a title holds.
  void listsSortAsTheirTextsCompare() {
    const QStringList titles{QStringLiteral("b连衣裙"), QStringLiteral("B连衣裙"),
                             QStringLiteral("连衣裙"),  QStringLiteral("10"),
                             QStringLiteral("9"),       QString(),
                             QStringLiteral("连衣裙 "), QStringLiteral("Ａ全角"),
                             QStringLiteral("é"),       QStringLiteral("衣")};
    tItemUrlList found;
    for (int i = 0; i < titles.size(); ++i) {
      W->AddNewItem(QString::number(200 + i), titles[i]);
      found.MyAdd({std::to_string(200 + i), titles[i].toStdString()});
    }
    auto pick = std::make_unique<TfrmAddLoad>();
    pick->ShowItems(found);
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
      QStringList expected = titles;
      std::stable_sort(expected.begin(), expected.end(), [order](const QString& a, const QString& b) {
        return order == Qt::AscendingOrder ? a < b : b < a;
      });
      for (QTableView* view : {W->lvLoadList, pick->lvLoadList}) {
        view->sortByColumn(1, order);
        QStringList shown;
        for (int r = 0; r < view->model()->rowCount(); ++r)
          shown << view->model()->index(r, 1).data().toString();
        QCOMPARE(shown, expected);
      }
    }
    pick->btnExit->click();
  }

  // Sorted by another column and filtered, a row in sight is not the model's row of that
  // number: ticks, 全选/清除 of the list's menu, 删除 and 重新下载 reach the tasks shown.
  void actionsOnASortedListReachTheRowsShown() {
    // Titles run against the identifiers: sorted by title, the list turns around.
    const QStringList ids = Numbers(101, 106);
    for (int i = 0; i < ids.size(); ++i) {
      tItemCls& t = W->AddNewItem(ids[i], QStringLiteral("标题%1").arg(QChar(u'F' - i)));
      t.SetGetSt(ids[i] == "102" || ids[i] == "103" || ids[i] == "105" ? tItemCls::kFailed
                                                                       : tItemCls::kLoaded);
    }
    QHeaderView* header = W->lvLoadList->horizontalHeader();
    const int title = TDownloadTaskModel::kTitle;
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(title) + header->sectionSize(title) / 2,
               header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), title);
    QStringList byTitle = ids;
    if (header->sortIndicatorOrder() == Qt::AscendingOrder)
      std::reverse(byTitle.begin(), byTitle.end());
    QTRY_COMPARE(ShownIds(*W), byTitle);

    QAbstractItemModel* shown = W->lvLoadList->model();
    auto ticked = [&] {
      QStringList ids;
      for (int r = 0; r < shown->rowCount(); ++r)
        if (shown->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
          ids << shown->index(r, 0).data().toString();
      return ids;
    };
    // The second row in sight ticked from the keyboard.
    W->lvLoadList->setFocus();
    W->lvLoadList->setCurrentIndex(shown->index(1, 0));
    QTest::keyClick(W->lvLoadList, Qt::Key_Space);
    QCOMPARE(ticked(), QStringList{byTitle[1]});
    F->Dialogs.Answer = true;
    W->BtnDelete->click();
    QCOMPARE(Boxes(), QStringList{"是否删除选中的 1 个任务？"});
    QVERIFY(!W->GetItemOfNum_iid(byTitle[1]));
    byTitle.removeAt(1);
    QCOMPARE(ShownIds(*W), byTitle);
    QVERIFY(ticked().isEmpty());

    // Only the failed in sight: 全选 ticks exactly them, 重新下载 resets exactly them.
    W->chkOnlyErr->setChecked(true);
    QStringList failed;
    for (const QString& id : byTitle)
      if (W->GetItemOfNum_iid(id)->GetSt() == tItemCls::kFailed) failed << id;
    QCOMPARE(ShownIds(*W), failed);
    QVERIFY(ChooseFromListMenu(*W, QStringLiteral("全选")));
    QCOMPARE(ticked(), failed);
    W->chkOnlyErr->setChecked(false);
    QCOMPARE(ticked(), failed);  // nothing hidden was ticked
    W->chkOnlyErr->setChecked(true);
    W->btnReLoad->click();
    for (const QString& id : byTitle)
      QCOMPARE(W->GetItemOfNum_iid(id)->GetSt(),
               failed.contains(id) ? tItemCls::kWaiting : tItemCls::kLoaded);
    W->chkOnlyErr->setChecked(false);
    QVERIFY(ChooseFromListMenu(*W, QStringLiteral("全选")));
    QCOMPARE(ticked(), byTitle);
    QVERIFY(ChooseFromListMenu(*W, QStringLiteral("清除")));
    QVERIFY(ticked().isEmpty());
  }

  // Addresses as sellers paste them, in any letter case: an item page of the marketplace
  // becomes its task without a fetch; any other page is fetched and offers its items.
  void addressesTypedInMixedCase() {
    StartSim(25);
    const QString id = Items[0].Id;
    W->edtUrl->setText(QStringLiteral("HTTP://Item.Taobao.COM/item.htm?id=") + id);
    W->btnUrl->click();
    QVERIFY(Boxes().isEmpty());
    QVERIFY(W->GetItemOfNum_iid(id));
    QVERIFY(W->edtUrl->text().isEmpty());
    W->edtUrl->setText(QStringLiteral("Http://ITEM.taobao.com/Item.HTM?ID=") + id);
    W->btnUrl->click();
    QCOMPARE(Boxes(), QStringList{"宝贝ID已在列表中，请重新输入！"});
    QCOMPARE(W->Session().Tasks().Count(), 1);

    // The stand-in's shop page, with the scheme and host in mixed case (its path is its own).
    const QString port = QString::number(QUrl(Base()).port());
    W->edtUrl->setText(QStringLiteral("HTTP://LocalHost:") + port + "/shop/" + Sid +
                       "/search.htm?pageNum=1");
    W->btnUrl->click();
    QTRY_VERIFY_WITH_TIMEOUT(W->AddLoad() && W->AddLoad()->isVisible(), kRunMs);
    QTRY_VERIFY_WITH_TIMEOUT(!W->Collecting(), kRunMs);
    QCOMPARE(W->AddLoad()->rzstspnSum->text(), QStringLiteral(" 共20条 "));
    W->AddLoad()->btnPost->click();
    QTRY_VERIFY(!W->AddLoad());
    QCOMPARE(W->Session().Tasks().Count(), 20);
    QCOMPARE(Boxes(), QStringList{"宝贝ID已在列表中，请重新输入！"});
  }

  // The window destroyed under a running download: the workers stop after their step and the
  // window waits for them; what the list showed as downloaded is in the store, and no more.
  void destroyingTheWindowWhileItRunsLosesNothing() {
    StartSim(40, 1, 100);
    for (const QString& id : Ids(0, 40)) W->AddNewItem(id, QStringLiteral("未知"));
    TDownloadTaskModel* model = W->TaskModel();
    QSet<QString> shownDone;
    connect(model, &QAbstractItemModel::dataChanged, model,
            [&](const QModelIndex& from, const QModelIndex& to) {
              for (int r = from.row(); r <= to.row(); ++r)
                if (model->index(r, 0).data(TDownloadTaskModel::StatusRole) == tItemCls::kLoaded)
                  shownDone << model->index(r, 0).data().toString();
            });
    QSignalSpy finished(W.get(), &TfrmItemLoad::RunFinished);
    W->edtThrCount->setValue(5);
    W->btnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(shownDone.size() >= 3, kRunMs);
    W.reset();
    QCOMPARE(finished.count(), 1);
    QVERIFY(MyComm->bStopGet);
    QSet<QString> stored;
    SQLite::Statement q(F->Data.Data->conData.Db(), "select num_iid from tItem");
    while (q.executeStep()) stored << QString::fromStdString(q.getColumn(0).getString());
    QCOMPARE(stored, shownDone);
    QVERIFY2(stored.size() < 40, qPrintable(QString::number(stored.size())));
  }

  // In a main window of each screen size the task list keeps ten whole rows in view where it
  // can; the worker panel under it gives way first and folds away only where ten rows and the
  // panel's titles and first row cannot both be seen.
  void theTaskListGetsTheSpace_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("workersShown");
    QTest::newRow("800x600") << QSize(800, 600) << 6 << false;
    QTest::newRow("1024x768") << QSize(1024, 768) << 10 << true;
    QTest::newRow("1280x800") << QSize(1280, 800) << 10 << true;
  }
  void theTaskListGetsTheSpace() {
    QFETCH(QSize, screen);
    QFETCH(int, rows);
    QFETCH(bool, workersShown);
    TProgramLook look;
    W.reset();
    WorkWindowMakers().ItemLoad = [](IWorkbench&) { return new TfrmItemLoad(); };
    TfrmMain main;
    main.show();
    main.resize(screen);
    main.actItemLoad->trigger();
    auto* w = qobject_cast<TfrmItemLoad*>(main.frmItemLoad.data());
    QVERIFY(w);
    for (int i = 0; i < 40; ++i) w->AddNewItem(QString::number(38519270001LL + i), "宝贝");
    QApplication::processEvents();
    const QTableView* list = w->lvLoadList;
    int whole = 0;
    for (int r = 0; r < list->model()->rowCount(); ++r)
      whole += list->visualRect(list->model()->index(r, 0)).bottom() < list->viewport()->height();
    QVERIFY2(whole >= rows, qPrintable(QString::number(whole)));
    QCOMPARE(!w->SPThr->Collapsed(), workersShown);
  }

  // The worker panel's bar and the column widths the seller set are there again in the next
  // download window, whether the tab was closed or the program left with it open.
  void theNextWindowIsArrangedAsTheSellerLeftIt_data() {
    QTest::addColumn<bool>("closed");
    QTest::newRow("tab closed") << true;
    QTest::newRow("freed open") << false;
  }
  void theNextWindowIsArrangedAsTheSellerLeftIt() {
    QFETCH(bool, closed);
    // In a tab sheet of a main window, as the program shows it.
    QWidget main;
    auto* sheet = new QWidget(&main);
    W->setParent(sheet);
    W->resize(1000, 640);
    main.resize(1000, 640);
    main.show();
    QVERIFY(!W->SPThr->Collapsed());
    W->SPThr->ToggleCollapsed();
    W->lvLoadList->horizontalHeader()->resizeSection(TDownloadTaskModel::kItemTag, 163);
    W->lvThrList->horizontalHeader()->resizeSection(TDownloadWorkerModel::kThrTag, 121);
    if (closed) {
      W->close();
      W.reset();
    } else {
      // The program's end frees the sheet with the window in it.
      W.release();
    }
    delete sheet;
    W = std::make_unique<TfrmItemLoad>();
    W->resize(1000, 640);
    W->show();
    QVERIFY(W->SPThr->Collapsed());
    QCOMPARE(W->lvLoadList->columnWidth(TDownloadTaskModel::kItemTag), 163);
    QCOMPARE(W->lvThrList->columnWidth(TDownloadWorkerModel::kThrTag), 121);
    // The hot spot brings the panel back as before.
    W->SPThr->ToggleCollapsed();
    QVERIFY(!W->SPThr->Collapsed());
  }

  void everyControlHasAName() {
    auto check = [](QWidget* window) {
      for (QWidget* w : window->findChildren<QWidget*>()) {
        // The window's own controls; Qt's parts of them (named "qt_...") speak for themselves.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
            !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QAbstractItemView*>(w) &&
            !qobject_cast<QProgressBar*>(w))
          continue;
        auto* button = qobject_cast<QAbstractButton*>(w);
        bool named = !w->accessibleName().isEmpty() || (button && !button->text().isEmpty());
        for (QLabel* label : window->findChildren<QLabel*>())
          named = named || (label->buddy() == w && !label->text().isEmpty());
        QVERIFY2(named, qPrintable(window->windowTitle() + ": " + w->objectName()));
      }
    };
    check(W.get());
    TfrmChgDownParam change({}, W.get());
    check(&change);
    TfrmAddLoad pick(W.get());
    check(&pick);
  }

  // The event loop keeps turning while a 200-item shop is collected and downloaded. A timer
  // measures each turn; the time the system gave the main thread no processor (on a busy
  // machine: the workers, the stand-in, other programs) is not the window's and is taken off.
  void aShopOfTwoHundredKeepsTheWindowResponsive() {
    StartSim(200, 1);
    QElapsedTimer clock;
    qint64 last = 0, worstGap = 0;
    double lastWait = RunQueueWaitMs(), worstBlocked = 0;
    QTimer tick;
    tick.setInterval(5);
    connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      const double wait = RunQueueWaitMs();
      worstGap = std::max(worstGap, now - last);
      worstBlocked = std::max(worstBlocked, (now - last) - (wait - lastWait));
      last = now;
      lastWait = wait;
    });
    clock.start();
    tick.start();
    TfrmAddLoad* pick = ShopPicked({}, 1, 9999);
    QVERIFY(pick);
    QCOMPARE(pick->rzstspnSum->text(), QStringLiteral(" 共200条 "));
    pick->btnPost->click();
    QTRY_VERIFY(!W->AddLoad());
    Run(5);
    tick.stop();
    QCOMPARE(W->Session().Counts().Loaded, 200);
    qInfo(
        "200 items collected and downloaded at 5 workers: worst gap between turns of the event "
        "loop %lld ms; the longest the program itself held it %.0f ms (the rest of a gap was "
        "waiting for a processor)",
        static_cast<long long>(worstGap), worstBlocked);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitized build runs every step several times slower: there the figure is only shown.
    QVERIFY2(worstBlocked < 100, qPrintable(QString::number(worstBlocked)));
#endif
  }
};

QTEST_MAIN(DownloadWindowTest)
#include "DownloadWindowTest.moc"
