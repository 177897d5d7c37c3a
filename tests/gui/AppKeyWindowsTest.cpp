/*
 * Drives the key list window TfrmSetAppKey and its add and change dialog TfrmAddAppKey by their
 * buttons, then checks both the grid and the rows of tAppKeyInfo. Each test gets a fresh
 * TGuiFixture and a new shown window; message boxes are collected in F->Dialogs, whose Answer
 * decides confirmations. WithModal runs an action, hands any dialog it opens to the second
 * function and reports whether one opened. Rows are put in with InsertKey and read back with Keys,
 * so the checks see the stored values and not only what the grid shows.
 */
#include <QHeaderView>
#include <QRegularExpression>
#include <QtTest>

#include "GuiTestSupport.h"
#include "api/GetAppKey.h"
#include "core/DateTime.h"
#include "core/Query.h"
#include "core/SecretCipher.h"
#include "core/dmData.h"
#include "gui/keys/frmAddAppKey.h"
#include "gui/keys/frmSetAppKey.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// One stored key row; the counters and the usable flag are read as 64-bit numbers.
struct TKeyRow {
  std::string appkey, nick, appsecret, LastDate;
  long long Priority, UseCount, ErrCount, IsOk;
};

// Reads every key row ordered by apiId, so tests index the rows in that order.
std::vector<TKeyRow> Keys() {
  TQuery q(dmData->conData);
  q.SetSql("select * from tAppKeyInfo order by apiId");
  q.Open();
  std::vector<TKeyRow> rows;
  for (; !q.Eof(); q.Next())
    rows.push_back({q.FieldByName("appkey").AsString(), q.FieldByName("nick").AsString(),
                    q.FieldByName("appsecret").AsString(), q.FieldByName("LastDate").AsString(),
                    q.FieldByName("Priority").AsInt64(), q.FieldByName("UseCount").AsInt64(),
                    q.FieldByName("ErrCount").AsInt64(), q.FieldByName("IsOk").AsInt64()});
  return rows;
}

// Stores a key directly with nick n and its secret enciphered by EncryptStrHex, bypassing the
// dialog.
void InsertKey(const std::string& appkey, const std::string& lastDate, int uses, int errors,
               bool ok, int priority) {
  TQuery q(dmData->conData);
  q.SetSql(
      "insert into tAppKeyInfo(nick, appkey, appsecret, LastDate, UseCount, ErrCount, IsOk, "
      "Priority) values('n', :appkey, :secret, :LastDate, :uses, :errors, :ok, :priority)");
  q.SetParam("appkey", appkey);
  q.SetParam("secret", EncryptStrHex("secret-" + appkey));
  q.SetParam("LastDate", lastDate);
  q.SetParam("uses", uses);
  q.SetParam("errors", errors);
  q.SetParam("ok", ok);
  q.SetParam("priority", priority);
  q.ExecSql();
}

// Types the three text fields of the dialog; nothing is stored until its OK button is clicked.
void Fill(TfrmAddAppKey* d, const QString& appkey, const QString& nick, const QString& secret) {
  d->dbedtappkey->setText(appkey);
  d->dbedtnick->setText(nick);
  d->dbedtappsecret->setText(secret);
}

}  // namespace

class AppKeyWindowsTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TGuiFixture> F;
  // A QPointer, so it becomes null if the window is destroyed elsewhere and cleanup's delete then
  // does nothing.
  QPointer<TfrmSetAppKey> List;

 private Q_SLOTS:
  void init() {
    F = std::make_unique<TGuiFixture>();
    List = new TfrmSetAppKey;
    // The key list and its sorted view keep the rules every item model must.
    for (QAbstractItemModel* m :
         std::initializer_list<QAbstractItemModel*>{List->dsData, List->grdAppKeyInfo->Proxy()})
      new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::Fatal, m);
    List->resize(900, 400);
    List->show();
    // Mouse tests need the window active, as the user's would be.
    QApplication::setActiveWindow(List);
    QVERIFY(QTest::qWaitForWindowActive(List));
  }
  void cleanup() {
    delete List;
    F.reset();
  }

  // Seven titles are shown and the secret is not among them; the grid allows no editing in place.
  void gridShowsTheKeysUnderTheirTitlesWithoutSecrets() {
    InsertKey("k1", "2024-01-02", 3, 1, true, 7);
    List->Refresh();
    QStringList titles;
    for (int c = 0; c < List->dsData->columnCount(); ++c)
      titles << List->dsData->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles, (QStringList{"接口ID(AppKey)", "旺旺帐号", "优先级", "可用状态",
                                  "最后使用日期", "使用次数", "出错总次数"}));
    QCOMPARE(List->dsData->rowCount(), 1);
    QCOMPARE(List->dsData->index(0, 0).data().toString(), QStringLiteral("k1"));
    QCOMPARE(List->dsData->index(0, 4).data().toString(), QStringLiteral("2024-01-02"));
    QVERIFY(List->grdAppKeyInfo->editTriggers() == QAbstractItemView::NoEditTriggers);
  }

  // While downloads use the keys, the open window follows the pool's counters: the grid keeps
  // its current key, and a change being typed into the key dialog meanwhile is kept and stored.
  void countersFollowThePoolWhileTheWindowIsOpen() {
    const std::string today = TDateTime::Now().DateString();
    InsertKey("11", today, 0, 0, true, 0);
    InsertKey("22", today, 5, 0, true, 0);
    List->Refresh();
    auto apiId = [](const char* appkey) {
      TQuery q(dmData->conData);
      q.SetSql("select apiId from tAppKeyInfo where appkey=:k");
      q.SetParam("k", appkey);
      q.Open();
      return q.FieldByName("apiId").AsInt32();
    };
    auto shown = [this](int row, int column) {
      return List->dsData->index(row, column).data().toString();
    };
    // Column indexes of the use count and error count in the grid.
    constexpr int kUseCount = 5, kErrCount = 6;
    List->grdAppKeyInfo->SelectSourceRow(1);
    // A model reset would lose the selection, so the counters must arrive without one.
    QSignalSpy reset(List->dsData, &QAbstractItemModel::modelReset);
    const auto pool = AppKeyProvider();
    // Three saves of 100 uses on top of the stored 5 make 305, and the other key gets 2 errors;
    // QTRY_COMPARE waits because the grid learns of them later.
    for (int i = 0; i < 3; ++i) pool->SaveAppUseCount(apiId("22"), 100, 0);
    pool->SaveAppUseCount(apiId("11"), 0, 2);
    QTRY_COMPARE(shown(1, kUseCount), QStringLiteral("305"));
    QCOMPARE(shown(0, kErrCount), QStringLiteral("2"));
    QCOMPARE(List->grdAppKeyInfo->CurrentSourceRow(), 1);
    QCOMPARE(reset.count(), 0);

    // A counter change arriving while the nick is being typed must neither clear the typed text
    // nor be overwritten when it is stored: both the new nick and 306 are kept.
    const bool edited = WithModal<TfrmAddAppKey>(
        [&] { List->btnE->click(); },
        [&](TfrmAddAppKey* d) {
          d->dbedtnick->setText(QStringLiteral("正在改"));
          pool->SaveAppUseCount(apiId("22"), 1, 0);
          QTRY_COMPARE(shown(1, kUseCount), QStringLiteral("306"));
          QCOMPARE(d->dbedtnick->text(), QStringLiteral("正在改"));
          d->btnO->click();
        });
    QVERIFY(edited);
    QCOMPARE(Keys().at(1).nick, "正在改");
    QCOMPARE(Keys().at(1).UseCount, 306);
    QCOMPARE(shown(1, 1), QStringLiteral("正在改"));
  }

  // A new key starts with priority 0, marked usable and with an empty key; key and secret are
  // editable and the secret is masked.
  void newKeyStartsWithItsDefaults() {
    TKeyRow seen{};
    bool shown = WithModal<TfrmAddAppKey>(
        [&] { List->btnA->click(); },
        [&](TfrmAddAppKey* d) {
          seen.Priority = d->RzDBSpinEdit1->value();
          seen.IsOk = d->RzDBCheckBox1->isChecked();
          seen.appkey = d->dbedtappkey->text().toStdString();
          QVERIFY(!d->dbedtappkey->isReadOnly() && !d->dbedtappsecret->isReadOnly());
          QCOMPARE(d->dbedtappsecret->echoMode(), QLineEdit::Password);
          Fill(d, "12345678", "店主", "abc");
          d->btnO->click();
        });
    QVERIFY(shown);
    QCOMPARE(seen.Priority, 0);
    QCOMPARE(seen.IsOk, 1);
    QCOMPARE(seen.appkey, "");
    auto keys = Keys();
    QCOMPARE(keys.size(), size_t(1));
    // The last-use date is set to today and both counters start at zero.
    QCOMPARE(keys[0].LastDate, TDateTime::Now().DateString());
    QCOMPARE(keys[0].UseCount + keys[0].ErrCount, 0);
    QCOMPARE(keys[0].nick, "店主");
    QCOMPARE(List->dsData->rowCount(), 1);
  }

  void secretIsStoredEncipheredAndKeptOnChange() {
    WithModal<TfrmAddAppKey>([&] { List->btnA->click(); },
                             [](TfrmAddAppKey* d) {
                               Fill(d, "12345678", "a", "abc");
                               d->btnO->click();
                             });
    std::string stored = Keys().at(0).appsecret;
    // Traced: abc is padded with zeros to 8 bytes, which are stored as 16 uppercase hex digits.
    QVERIFY(QRegularExpression("^[0-9A-F]{16}$").match(QString::fromStdString(stored)).hasMatch());
    QCOMPARE(DecryptHexStr(stored), std::string("abc\0\0\0\0\0", 8));

    List->grdAppKeyInfo->SelectSourceRow(0);
    WithModal<TfrmAddAppKey>(
        [&] { List->btnE->click(); },
        [](TfrmAddAppKey* d) {
          // Opened by the change button, the dialog has Tag 1, locks key and secret, and shows the
          // stored 16 hex digits masked; the stored secret stays the same after saving.
          QCOMPARE(d->Tag(), 1);
          QVERIFY(d->dbedtappkey->isReadOnly() && d->dbedtappsecret->isReadOnly());
          QCOMPARE(d->dbedtappsecret->text().size(), 16);
          QVERIFY(d->dbedtappsecret->displayText() != d->dbedtappsecret->text());
          d->dbedtnick->setText("changed");
          d->RzDBSpinEdit1->setValue(9);
          d->btnO->click();
        });
    auto keys = Keys();
    QCOMPARE(keys.at(0).appsecret, stored);
    QCOMPARE(keys.at(0).nick, "changed");
    QCOMPARE(keys.at(0).Priority, 9);
  }

  // Blank or whitespace-only fields and a key that is not all digits are refused, each with its
  // own warning and with focus on the field at fault.
  void emptyFieldsAreRefusedAndNothingIsStored_data() {
    QTest::addColumn<QString>("appkey");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no key") << "  "
                            << "abc"
                            << "请输入接口ID！"
                            << "dbedtappkey";
    QTest::newRow("blank secret") << "12345678"
                                  << "   "
                                  << "请输入淘宝密钥！"
                                  << "dbedtappsecret";
    QTest::newRow("not digits")
        << "app1"
        << "abc"
        << "淘宝开放平台发放的接口ID(AppKey)只由数字组成，“app1”不是，请检查！"
        << "dbedtappkey";
  }
  // The dialog stays open after OK, exactly one warning box appears with its caption, and no row
  // is stored; the test then cancels to close the dialog.
  void emptyFieldsAreRefusedAndNothingIsStored() {
    QFETCH(QString, appkey);
    QFETCH(QString, secret);
    QFETCH(QString, warning);
    QFETCH(QString, focus);
    bool stayedOpen = false;
    QString focused;
    WithModal<TfrmAddAppKey>([&] { List->btnA->click(); },
                             [&](TfrmAddAppKey* d) {
                               Fill(d, appkey, "n", secret);
                               d->btnO->click();
                               stayedOpen = d->isVisible();
                               focused =
                                   d->focusWidget() ? d->focusWidget()->objectName() : QString();
                               d->btnC->click();
                             });
    QVERIFY(stayedOpen);
    QCOMPARE(focused, focus);
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{warning.toStdString()});
    QCOMPARE(F->Dialogs.Boxes.at(0).caption, "系统提示");
    QVERIFY(Keys().empty());
  }

  // Cancel on a new key stores nothing; closing the change dialog discards the typed nick, so the
  // stored nick n remains.
  void cancelDiscardsTheNewRowAndTheChange() {
    WithModal<TfrmAddAppKey>([&] { List->btnA->click(); },
                             [](TfrmAddAppKey* d) {
                               Fill(d, "k", "n", "s");
                               d->btnC->click();
                             });
    QVERIFY(Keys().empty());
    QCOMPARE(List->dsData->rowCount(), 0);

    InsertKey("k1", "2024-01-02", 0, 0, true, 1);
    List->Refresh();
    List->grdAppKeyInfo->SelectSourceRow(0);
    WithModal<TfrmAddAppKey>([&] { List->btnE->click(); },
                             [](TfrmAddAppKey* d) {
                               d->dbedtnick->setText("lost");
                               d->close();
                             });
    QCOMPARE(Keys().at(0).nick, "n");
  }

  void deleteAsksFirst() {
    // With no rows there is nothing to delete, so no question is asked.
    List->btnD->click();  // empty list: no question
    QVERIFY(F->Dialogs.Boxes.empty());
    InsertKey("k1", "2024-01-02", 0, 0, true, 1);
    InsertKey("k2", "2024-01-02", 0, 0, true, 1);
    List->Refresh();
    List->grdAppKeyInfo->SelectSourceRow(1);
    // A refused question deletes nothing; an accepted one deletes only the selected second row.
    F->Dialogs.Answer = false;
    List->btnD->click();
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{"是否确定删除？"});
    QCOMPARE(Keys().size(), size_t(2));
    F->Dialogs.Answer = true;
    List->btnD->click();
    auto keys = Keys();
    QCOMPARE(keys.size(), size_t(1));
    QCOMPARE(keys[0].appkey, "k1");
    QCOMPARE(List->dsData->rowCount(), 1);
  }

  void aKeyAlreadyInTheListIsRefusedNamingItsRow() {
    InsertKey("11111111", "2024-01-02", 0, 0, true, 1);
    InsertKey("22222222", "2024-01-02", 0, 0, true, 1);
    List->Refresh();
    bool stayedOpen = false;
    QString focused;
    WithModal<TfrmAddAppKey>([&] { List->btnA->click(); },
                             [&](TfrmAddAppKey* d) {
                               // The leading space is ignored, so the key matches the second row,
                               // and the warning gives that row's 1-based number and its nick n.
                               Fill(d, " 22222222", "甲", "another secret");
                               d->btnO->click();
                               stayedOpen = d->isVisible();
                               focused =
                                   d->focusWidget() ? d->focusWidget()->objectName() : QString();
                               d->btnC->click();
                             });
    QVERIFY(stayedOpen);
    QCOMPARE(focused, QStringLiteral("dbedtappkey"));
    QCOMPARE(
        BoxTexts(F->Dialogs),
        std::vector<std::string>{"接口ID 22222222 已在第 2 行（旺旺帐号：n），不能重复添加！"});
    QCOMPARE(F->Dialogs.Boxes.at(0).caption, "系统提示");
    QCOMPARE(Keys().size(), size_t(2));
  }

  // A store from before keys were unique may hold one key twice, with different secrets.
  void deleteTakesOnlyTheChosenRowOfAKeyStoredTwice() {
    InsertKey("11111111", "2024-01-02", 0, 0, true, 1);
    InsertKey("22222222", "2024-01-02", 0, 0, true, 1);
    InsertKey("11111111", "2024-01-03", 0, 0, true, 2);
    List->Refresh();
    QCOMPARE(List->dsData->rowCount(), 3);
    // Either row keeps its own key when it is changed.
    List->grdAppKeyInfo->SelectSourceRow(0);
    // Changing a row whose key appears twice is not refused as a duplicate of the other row.
    WithModal<TfrmAddAppKey>([&] { List->btnE->click(); },
                             [](TfrmAddAppKey* d) {
                               d->dbedtnick->setText("changed");
                               d->btnO->click();
                             });
    QVERIFY(F->Dialogs.Boxes.empty());
    QCOMPARE(Keys().at(0).nick, "changed");

    // Deleting the third row removes only it; the row with the same key that was inserted first
    // keeps its date.
    List->grdAppKeyInfo->SelectSourceRow(2);
    F->Dialogs.Answer = true;
    List->btnD->click();
    auto keys = Keys();
    QCOMPARE(keys.size(), size_t(2));
    QCOMPARE(keys[0].appkey, "11111111");
    QCOMPARE(keys[0].LastDate, "2024-01-02");
    QCOMPARE(keys[1].appkey, "22222222");
    QCOMPARE(List->dsData->rowCount(), 2);
  }

  // Reset makes every key usable and zeroes both counters, while dates and priorities stay; the
  // window is enabled again afterwards and the usable column shows the yes text.
  void resetMakesEveryKeyUsableAndKeepsTheDates() {
    InsertKey("k1", "2024-01-02", 30, 9, false, 4);
    InsertKey("k2", "2023-12-31", 5, 0, true, 8);
    List->Refresh();
    List->btnReset->click();
    auto keys = Keys();
    QCOMPARE(keys.size(), size_t(2));
    QCOMPARE(keys[0].LastDate, "2024-01-02");
    QCOMPARE(keys[1].LastDate, "2023-12-31");
    QCOMPARE(keys[0].Priority, 4);
    QCOMPARE(keys[1].Priority, 8);
    for (const auto& k : keys) {
      QCOMPARE(k.IsOk, 1);
      QCOMPARE(k.UseCount, 0);
      QCOMPARE(k.ErrCount, 0);
    }
    QVERIFY(List->isEnabled());
    QCOMPARE(List->dsData->index(0, 3).data().toString(), QStringLiteral("是"));
  }

  // A column the seller widened stays so when the list is read again (after an add, a
  // change, a reset) and in the next key list window.
  void widenedColumnsStay() {
    InsertKey("k1", "2024-01-02", 3, 1, true, 7);
    List->Refresh();
    // The reset rereads the list, yet the width stays 171, and a new window shows it again.
    List->grdAppKeyInfo->horizontalHeader()->resizeSection(4, 171);
    List->btnReset->click();
    QCOMPARE(List->grdAppKeyInfo->columnWidth(4), 171);
    delete List;
    List = new TfrmSetAppKey;
    List->show();
    QCOMPARE(List->grdAppKeyInfo->columnWidth(4), 171);
  }

  // A double click where there is no row opens no dialog and shows no box.
  void doubleClickOnAnEmptyGridDoesNothing() {
    bool opened = WithModal<TfrmAddAppKey>(
        [&] { QTest::mouseDClick(List->grdAppKeyInfo->viewport(), Qt::LeftButton); },
        [](TfrmAddAppKey* d) { d->btnC->click(); });
    QVERIFY(!opened);
    QVERIFY(F->Dialogs.Boxes.empty());
  }

  void doubleClickChangesTheKey() {
    InsertKey("k1", "2024-01-02", 0, 0, true, 1);
    List->Refresh();
    TDataGrid* grid = List->grdAppKeyInfo;
    // The cell centre of the first row is the click target; the column is arbitrary.
    QRect cell = grid->visualRect(grid->model()->index(0, 2));
    bool opened = WithModal<TfrmAddAppKey>(
        [&] {
          // A user's double click is a click followed by the double-click event.
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
          QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        },
        [](TfrmAddAppKey* d) {
          QCOMPARE(d->dbedtappkey->text(), QStringLiteral("k1"));
          d->btnC->click();
        });
    QVERIFY(opened);
  }

  // The sort keeps the earlier order among equals: a and b share priority 9, and b had fewer uses,
  // so the order is b, a, then c with priority 5.
  void sortingByTitlesKeepsEarlierOrderAmongEquals() {
    InsertKey("c", "2024-01-01", 1, 0, true, 5);
    InsertKey("a", "2024-01-01", 2, 0, true, 9);
    InsertKey("b", "2024-01-01", 1, 0, true, 9);
    List->Refresh();
    TDataGrid* grid = List->grdAppKeyInfo;
    grid->sortByColumn(5, Qt::AscendingOrder);   // uses
    grid->sortByColumn(2, Qt::DescendingOrder);  // priority, then uses
    QStringList order;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      order << grid->model()->index(r, 0).data().toString();
    QCOMPARE(order, (QStringList{"b", "a", "c"}));
    // Row numbers follow the view, so the first shown row is numbered 1.
    QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toInt(), 1);
    // FindNext moves the current row to c, which is source row 0 although it is shown last.
    QVERIFY(grid->FindNext("c"));
    QCOMPARE(grid->CurrentSourceRow(), 0);
  }
};

// Creates the application and runs every private slot, with init and cleanup around each test.
QTEST_MAIN(AppKeyWindowsTest)
#include "AppKeyWindowsTest.moc"
