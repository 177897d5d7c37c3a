#include "gui/shops/frmAuthorizeShop.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "core/UserDialogs.h"
#include "gui/widgets/DialogParts.h"

namespace vistrel {

namespace {

// Stops the navigation to the callback address: the address carries the session, and nothing
// answers there (the platform only wants it registered).
class TAuthorizePage : public QWebEnginePage {
 public:
  TAuthorizePage(QWebEngineProfile* profile, TShopAuthorizer* authorizer, QObject* parent)
      : QWebEnginePage(profile, parent), FAuthorizer(authorizer) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!FAuthorizer || !FAuthorizer->IsCallback(url))
      return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // Taken after the engine is done with the request: a refusal opens a modal box.
    QMetaObject::invokeMethod(
        FAuthorizer.data(),
        [a = FAuthorizer, url] {
          if (a) a->TakeCallback(url);
        },
        Qt::QueuedConnection);
    return false;
  }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                const QString&) override {}

 private:
  QPointer<TShopAuthorizer> FAuthorizer;
};

}  // namespace

TfrmAuthorizeShop::TfrmAuthorizeShop(const QString& address, TShopAuthorizer* authorizer,
                                     TWebProfileLease profile, QWidget* parent)
    : QDialog(parent), FProfile(std::move(profile)), FAuthorizer(authorizer), FAddress(address) {
  SetUpDialog(this, QStringLiteral("授权店铺"));
  if (!FProfile.Profile) FProfile.Profile = new QWebEngineProfile(this);
  WebAuthorize = Named(new QWebEngineView(this), "WebAuthorize");
  WebAuthorize->setAccessibleName(QStringLiteral("淘宝授权页"));
  WebAuthorize->setPage(new TAuthorizePage(FProfile.Profile, FAuthorizer, WebAuthorize));
  lblState = Named(new QLabel(QStringLiteral("请在授权页中登录店铺并同意授权"), this), "lblState");
  lblState->setWordWrap(true);
  btnReload = Named(new QPushButton(QStringLiteral("重新打开授权页"), this), "btnReload");
  btnCancel = Named(new QPushButton(QStringLiteral("取消"), this), "btnCancel");
  // Enter belongs to the page's own form.
  btnReload->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  connect(btnReload, &QPushButton::clicked, this, [this] { WebAuthorize->load(QUrl(FAddress)); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FAuthorizer, &TShopAuthorizer::BusyChanged, this, &TfrmAuthorizeShop::SetBusy);
  connect(FAuthorizer, &TShopAuthorizer::Authorized, this, [this](const QString& nick) {
    FNick = nick;
    accept();
  });
  connect(FAuthorizer, &TShopAuthorizer::Refused, this, [this](const QString& why) {
    lblState->setText(why);
    ShowMeg(1, why.toStdString());
    WebAuthorize->load(QUrl(FAddress));
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(WebAuthorize, 1);
  auto* row = ButtonRow({btnReload, btnCancel});
  row->insertWidget(0, lblState, 1);
  layout->addLayout(row);
  // The platform's page is laid out for a desktop; a small screen still shows the whole dialog.
  QSize size(900, 640);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);
  WebAuthorize->load(QUrl(address));
}

TfrmAuthorizeShop::~TfrmAuthorizeShop() {
  // The page goes before the profile it was made with.
  delete WebAuthorize;
}

void TfrmAuthorizeShop::reject() {
  // The platform's answer is on its way: the shop may be stored in a moment.
  if (FAuthorizer->Busy()) return;
  QDialog::reject();
}

void TfrmAuthorizeShop::SetBusy(bool busy) {
  btnReload->setEnabled(!busy);
  btnCancel->setEnabled(!busy);
  WebAuthorize->setEnabled(!busy);
  if (busy) lblState->setText(QStringLiteral("正在向淘宝确认授权的店铺……"));
}

}  // namespace vistrel
