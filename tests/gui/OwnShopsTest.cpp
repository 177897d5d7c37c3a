/*
 * Checks the own-shops window and TShopAuthorizer against a TFakeShop. The window's model rows and
 * states are checked, along with delete confirmation and storing a signed callback. The refusals
 * that leave storage untouched are checked too, as are which URLs count as the callback, the busy
 * state while the platform call is held, and the page address the authorize button opens. init
 * gives each test a fresh TGuiFixture and TFakeShop, with kKey and kSecret registered in dmData;
 * cleanup drops the shop before the fixture. Callback builds signed return addresses. Take hands
 * one to a new authorizer and waits for Authorized or Refused.
 */
#include <QAccessible>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include "../publish/FakePlatform.h"
#include "GuiTestSupport.h"
#include "api/AppKeyTable.h"
#include "core/InstallConfig.h"
#include "core/dmData.h"
#include "gui/shops/OwnShopModel.h"
#include "gui/shops/ShopAuthorizer.h"
#include "gui/shops/frmOwnShops.h"
#include "store/OwnShops.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// The key and secret registered in init and given to every authorizer here. Callback signs with
// them by default, so a case passes only the argument it means to break.
const char* const kKey = "12345678";
const char* const kSecret = "the-secret-of-12345678";
// The address the authorizer watches for. onlyTheCallbackAddressIsIntercepted shows which variants
// of it still match.
const char* const kCallback = "http://127.0.0.1/vistrel/authorized";

// The address the authorization page sends the browser back to, signed as the platform signs
// it with `secret`.
QUrl Callback(const std::string& nick, const std::string& session,
              const std::string& secret = kSecret, const std::string& appkey = kKey,
              const QString& base = QString::fromLatin1(kCallback)) {
  // visitor_id 7001 becomes the stored user_id, and expires_in 86400 becomes the one-day expiry
  // checked later. The nick is percent-encoded so non-Latin names survive inside the Base64 block.
  const QByteArray fields = "ts=1700000000000&visitor_id=7001&visitor_nick=" +
                            QUrl::toPercentEncoding(QString::fromStdString(nick)) +
                            "&expires_in=86400&re_expires_in=0";
  const QByteArray parameters = fields.toBase64();
  // The sign is the Base64 of an MD5 over appkey, the Base64 parameters, session and secret joined
  // with no separators. A different secret or appkey therefore yields a callback the authorizer
  // must refuse.
  const QByteArray sign = QCryptographicHash::hash(QByteArray::fromStdString(appkey) + parameters +
                                                       QByteArray::fromStdString(session + secret),
                                                   QCryptographicHash::Md5)
                              .toBase64();
  // The Base64 parameters and sign are percent-encoded before fromEncoded, so their '+', '/' and
  // '=' are not read as URL syntax.
  return QUrl::fromEncoded(
      base.toLatin1() + "?top_appkey=" + QByteArray::fromStdString(appkey) +
      "&top_parameters=" + QUrl::toPercentEncoding(QString::fromLatin1(parameters)) +
      "&top_session=" + QByteArray::fromStdString(session) +
      "&top_sign=" + QUrl::toPercentEncoding(QString::fromLatin1(sign)));
}

// A row as if authorized earlier. Its session is '6old' plus the user id, while the callbacks here
// carry '6f00d', so a test can tell an untouched row from an overwritten one.
TOwnShop StoredShop(const std::string& nick, const std::string& userId,
                    const std::string& expires) {
  TOwnShop shop;
  shop.nick = nick;
  shop.user_id = userId;
  shop.appkey = kKey;
  shop.session = "6old" + userId;
  shop.expires = expires;
  return shop;
}

}  // namespace

class OwnShopsTest : public QObject {
  Q_OBJECT
 private:
  // Recreated in init for each test; the delete test answers question boxes through its
  // F->Dialogs.
  std::unique_ptr<TGuiFixture> F;
  // Answers the platform calls of every authorizer made here. Its Nick and Session are set in init
  // to match what the default Callback signs.
  std::unique_ptr<TFakeShop> Shop;

  // Reads the stored shops through ListOwnShops and fails the test if the read fails.
  std::vector<TOwnShop> Shops() {
    std::vector<TOwnShop> shops;
    EXPECT(ListOwnShops(*dmData, shops, true));
    return shops;
  }
  // QVERIFY expands to a bare return on failure, which compiles only in a void function. This
  // wrapper lets Shops, which returns a vector, check its read.
  static void EXPECT(bool ok) { QVERIFY(ok); }
  // Fails the test with SaveOwnShop's own error text when it refuses the row.
  void Save(TOwnShop shop) {
    std::string error;
    QVERIFY2(SaveOwnShop(*dmData, shop, &error), error.c_str());
  }
  // The client provider captures this, so each authorizer reaches the current Shop when it calls
  // the platform. A non-empty reauthorize names the one shop a callback may belong to.
  std::unique_ptr<TShopAuthorizer> Authorizer(const std::string& reauthorize = {}) {
    return std::make_unique<TShopAuthorizer>(
        TShopAuthorizer::TKey{kKey, kSecret}, kCallback, [this] { return Shop->Client(); },
        reauthorize);
  }
  // Hands `url` to a new authorizer and waits for its answer: the stored nick, or the refusal.
  QString Take(const QUrl& url, bool& authorized, const std::string& reauthorize = {}) {
    auto authorizer = Authorizer(reauthorize);
    QSignalSpy stored(authorizer.get(), &TShopAuthorizer::Authorized);
    QSignalSpy refused(authorizer.get(), &TShopAuthorizer::Refused);
    authorizer->TakeCallback(url);
    // The answer may already have been emitted inside TakeCallback, so the wait runs only when
    // neither spy has fired.
    if (stored.isEmpty() && refused.isEmpty()) {
      // The lambda gives QTRY_VERIFY_WITH_TIMEOUT a void function to return from, since Take
      // returns a QString. It waits up to 10 seconds.
      [&] { QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty() || !refused.isEmpty(), 10000); }();
    }
    authorized = !stored.isEmpty();
    // Authorized carries the stored nick as its first argument and Refused carries the reason. An
    // empty string comes back only when neither signal fired before the timeout.
    return authorized          ? stored.first().first().toString()
           : refused.isEmpty() ? QString()
                               : refused.first().first().toString();
  }

 private Q_SLOTS:
  // Nick and Session equal what the default Callback signs, so the platform's reply names the same
  // shop the callback claims.
  void init() {
    F = std::make_unique<TGuiFixture>();
    Shop = std::make_unique<TFakeShop>();
    Shop->Nick = "我的小店";
    Shop->Session = "6f00d";
    std::string error;
    // Registers kKey with kSecret so the authorizer and the window's key list find it; the test
    // stops with AddAppKey's error if it fails.
    QVERIFY2(AddAppKey(*dmData, kKey, "卖家", kSecret, 1, &error), error.c_str());
  }
  void cleanup() {
    Shop.reset();
    F.reset();
  }

  void theWindowListsShopsWithTheirExpiredState() {
    // One expiry far in the future and one long past give one row of each state; the cases below
    // expect them in saving order.
    Save(StoredShop("有效小店", "8001", "2999-01-01 00:00:00"));
    Save(StoredShop("过期小店", "8002", "2001-01-01 00:00:00"));
    TfrmOwnShops window;
    const TOwnShopModel* m = window.dsShops;
    QCOMPARE(m->rowCount(), 2);
    struct {
      int row;
      const char *nick, *expires, *state;
    } cases[] = {{0, "有效小店", "2999-01-01 00:00:00", "有效"},
                 {1, "过期小店", "2001-01-01 00:00:00", "已过期"}};
    for (const auto& c : cases) {
      QCOMPARE(m->index(c.row, TOwnShopModel::kNick).data().toString(), QString::fromUtf8(c.nick));
      QCOMPARE(m->index(c.row, TOwnShopModel::kAppKey).data().toString(),
               QString::fromLatin1(kKey));
      QCOMPARE(m->index(c.row, TOwnShopModel::kExpires).data().toString(),
               QString::fromUtf8(c.expires));
      QCOMPARE(m->index(c.row, TOwnShopModel::kState).data().toString(),
               QString::fromUtf8(c.state));
    }
    QCOMPARE(m->headerData(TOwnShopModel::kState, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("状态"));
    // A shop authorized elsewhere meanwhile shows when the window does.
    Save(StoredShop("新小店", "8003", ""));
    window.show();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->index(2, TOwnShopModel::kExpires).data().toString(), QStringLiteral("未知"));
    QCOMPARE(m->index(2, TOwnShopModel::kState).data().toString(), QStringLiteral("有效"));
    // What a screen reader says of each control: its caption or the name given.
    const QList<QWidget*> controls{window.btnAuthorize, window.btnReauthorize, window.btnDelete,
                                   window.cboAppKey, window.grdShops};
    // Each listed control must have a non-empty accessible Name; a failure reports the control's
    // objectName.
    for (QWidget* w : controls) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
    }
  }

  void deleteAsksFirstAndKeepsTheShopOnNo() {
    Save(StoredShop("有效小店", "8001", "2999-01-01 00:00:00"));
    TfrmOwnShops window;
    window.grdShops->selectRow(0);
    // With Answer false the box is declined: its text is recorded while the shop stays in both
    // storage and the model. Answering true then removes it from both.
    F->Dialogs.Answer = false;
    window.btnDelete->click();
    QCOMPARE(BoxTexts(F->Dialogs),
             std::vector<std::string>{"删除店铺 有效小店 的授权和它的发布记录吗？"});
    QCOMPARE(Shops().size(), size_t(1));
    QCOMPARE(window.dsShops->rowCount(), 1);
    F->Dialogs.Answer = true;
    window.btnDelete->click();
    QVERIFY(Shops().empty());
    QCOMPARE(window.dsShops->rowCount(), 0);
  }

  void aSignedCallbackIsStoredAfterThePlatformNamesTheShop() {
    bool authorized = false;
    // The nick returned is the one the Authorized signal carried after the platform named the
    // shop.
    QCOMPARE(Take(Callback("我的小店", "6f00d"), authorized), QStringLiteral("我的小店"));
    QVERIFY(authorized);
    const auto shops = Shops();
    QCOMPARE(shops.size(), size_t(1));
    QCOMPARE(shops[0].nick, std::string("我的小店"));
    QCOMPARE(shops[0].user_id, std::string("7001"));
    QCOMPARE(shops[0].session, std::string("6f00d"));
    QCOMPARE(shops[0].appkey, std::string(kKey));
    // A day from now, as the callback's expires_in said.
    QVERIFY(shops[0].expires > ShopClockIn(86400 - 120) &&
            shops[0].expires < ShopClockIn(86400 + 120));
    // A good callback costs exactly one platform call, SellerOf.
    QCOMPARE(Shop->State().Calls, std::vector<std::string>{"SellerOf"});
  }

  void aRefusedCallbackStoresNothingAndSaysWhy() {
    // A shop whose session must survive every case: after each refusal it is still the only row,
    // with session 6old8009.
    Save(StoredShop("别的店", "8009", "2999-01-01 00:00:00"));
    struct {
      const char* name;
      QUrl url;
      std::string reauthorize;
      bool expired;
      const char* why;
    } cases[] = {
        {"tampered", Callback("我的小店", "6f00d", "another-secret"), {}, false, "签名不符"},
        {"another key",
         Callback("我的小店", "6f00d", kSecret, "87654321"),
         {},
         false,
         "另一个应用"},
        {"platform refuses", Callback("我的小店", "6f00d"), {}, true, "授权码无法使用"},
        {"another shop on re-authorize", Callback("我的小店", "6f00d"), "别的店", false,
         "不是要重新授权的店铺 别的店"},
    };
    for (const auto& c : cases) {
      // Only the third case has Shop treat the session as expired. The other cases are refused
      // before or apart from that answer.
      Shop->ExpireSession(c.expired);
      bool authorized = true;
      const QString why = Take(c.url, authorized, c.reauthorize);
      QVERIFY2(!authorized, c.name);
      // Every refusal starts with 授权未保存： and then names its own reason.
      QVERIFY2(why.startsWith(QStringLiteral("授权未保存：")), qPrintable(why));
      QVERIFY2(why.contains(QString::fromUtf8(c.why)), qPrintable(why));
      const auto shops = Shops();
      QCOMPARE(shops.size(), size_t(1));
      QCOMPARE(shops[0].session, std::string("6old8009"));
    }
  }

  void onlyTheCallbackAddressIsIntercepted() {
    // One authorizer answers all cases. A query, a fragment or an explicit default port 80 still
    // match. Another port, path, scheme or host does not.
    auto authorizer = Authorizer();
    struct {
      const char* url;
      bool callback;
    } cases[] = {{"http://127.0.0.1/vistrel/authorized?top_session=x", true},
                 {"http://127.0.0.1:80/vistrel/authorized", true},
                 {"http://127.0.0.1/vistrel/authorized#top", true},
                 {"http://127.0.0.1:8080/vistrel/authorized", false},
                 {"http://127.0.0.1/vistrel/other", false},
                 {"https://127.0.0.1/vistrel/authorized", false},
                 {"http://container.api.taobao.com/container?appkey=12345678", false}};
    for (const auto& c : cases)
      QVERIFY2(authorizer->IsCallback(QUrl(QString::fromLatin1(c.url))) == c.callback, c.url);
  }

  void theAnswerComesOnTheMainThreadWhileTheCallIsBusy() {
    // The platform's answer is held back until the test has seen the busy state.
    std::atomic<bool> release{false};
    // The platform call is made off the main thread, so this hook can spin there until the test
    // sets release. Returning nullopt then lets Shop answer as usual.
    Shop->Before = [&](const std::string&) -> std::optional<TPlatformReply> {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return std::nullopt;
    };
    auto authorizer = Authorizer();
    QSignalSpy busy(authorizer.get(), &TShopAuthorizer::BusyChanged);
    QSignalSpy stored(authorizer.get(), &TShopAuthorizer::Authorized);
    authorizer->TakeCallback(Callback("我的小店", "6f00d"));
    QVERIFY(authorizer->Busy());
    // Busy is already true when TakeCallback returns, with exactly one BusyChanged emitted.
    QCOMPARE(busy.count(), 1);
    // A second callback meanwhile is ignored, not asked about.
    authorizer->TakeCallback(Callback("我的小店", "6f00d"));
    QVERIFY(Shops().empty());
    release = true;
    // stored.wait runs the event loop, which is how the worker's result reaches this thread.
    QVERIFY(stored.wait(10000));
    QVERIFY(!authorizer->Busy());
    // BusyChanged fires once more on finishing. SellerOf was still called only once, so the second
    // callback never reached the platform.
    QCOMPARE(busy.count(), 2);
    QCOMPARE(Shop->State().Calls, std::vector<std::string>{"SellerOf"});
    QCOMPARE(Shops().size(), size_t(1));
  }

  void authorizeOpensThePageOfTheChosenKeyAndListsTheShop() {
    // {appkey} in the configured page address is replaced by the chosen key. The callback is
    // appended, percent-encoded, as redirect_uri, as the comparison below expects.
    InstallConfig().Set("AuthorizeUrl", "http://127.0.0.1:9/container?appkey={appkey}");
    TfrmOwnShops window;
    // Whatever key is chosen, the window's platform calls go to Shop.
    window.SetPlatformMakerFor(
        [this](const std::string&) { return TPlatformMaker([this] { return Shop->Client(); }); });
    QString opened;
    // Takes the place of the browser dialog: it records the address and feeds a signed callback to
    // the authorizer it was handed. It returns the stored nick, or an empty string after 10
    // seconds.
    window.SetAuthorizeDialog([&](QWidget*, const QString& address, TShopAuthorizer* authorizer) {
      opened = address;
      QSignalSpy stored(authorizer, &TShopAuthorizer::Authorized);
      authorizer->TakeCallback(Callback("我的小店", "6f00d"));
      return stored.wait(10000) ? stored.first().first().toString() : QString();
    });
    window.btnAuthorize->click();
    QCOMPARE(opened,
             QStringLiteral("http://127.0.0.1:9/container?appkey=12345678&redirect_uri=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kCallback))));
    // Once the dialog returns, the new shop is listed as 有效 and its row is selected.
    QCOMPARE(window.dsShops->rowCount(), 1);
    QCOMPARE(window.dsShops->index(0, TOwnShopModel::kState).data().toString(),
             QStringLiteral("有效"));
    QVERIFY(window.grdShops->selectionModel()->isRowSelected(0, {}));
  }
};

QTEST_MAIN(OwnShopsTest)
#include "OwnShopsTest.moc"
