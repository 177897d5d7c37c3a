/*
 * Turns an authorization callback address into a stored shop in two phases. TakeCallback reads and
 * checks the callback on the calling thread. It then starts a background call that makes a
 * platform client and asks it whose shop the session opens, writing the answer into a shared
 * TPending. OwnerAnswered runs when that call has finished: it checks the owner against the page's
 * nick and stores the session. Busy() is true while FPending is set, so a second callback is
 * ignored until the first has been answered.
 */
#include "gui/shops/ShopAuthorizer.h"

#include "core/dmData.h"
#include "gui/widgets/BackgroundCall.h"

namespace vistrel {

struct TShopAuthorizer::TPending {
  std::string Session, Expires, PageNick;
  // Written by the worker, read on the main thread once it has ended.
  bool Ok = false;
  TSessionOwner Owner;
  std::string Error;
};

namespace {

// The parts a navigation must share with the callback setting: a redirect may name the port
// the setting leaves out.
QString CallbackPlace(const QUrl& url) {
  const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
  return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
         QString::number(port) + url.path();
}

}  // namespace

TShopAuthorizer::TShopAuthorizer(TKey key, std::string callbackUrl, TPlatformMaker maker,
                                 std::string reauthorize, QObject* parent)
    : QObject(parent),
      FKey(std::move(key)),
      FCallbackUrl(std::move(callbackUrl)),
      FMaker(std::move(maker)),
      FReauthorize(std::move(reauthorize)),
      FCall(new TBackgroundCall(this)) {
  connect(FCall, &TBackgroundCall::Finished, this, &TShopAuthorizer::OwnerAnswered);
}

bool TShopAuthorizer::IsCallback(const QUrl& url) const {
  const QUrl callback(QString::fromStdString(FCallbackUrl));
  return url.isValid() && callback.isValid() && CallbackPlace(url) == CallbackPlace(callback);
}

bool TShopAuthorizer::Busy() const { return FPending != nullptr; }

void TShopAuthorizer::TakeCallback(const QUrl& url) {
  if (Busy()) return;
  auto pending = std::make_shared<TPending>();
  std::string error;
  if (!SessionFromPasted(url.toString(QUrl::FullyEncoded).toStdString(), FCallbackUrl, FKey.AppKey,
                         FKey.Secret, pending->Session, pending->Expires, &error,
                         &pending->PageNick)) {
    Q_EMIT Refused(QStringLiteral("授权未保存：%1").arg(QString::fromStdString(error)));
    return;
  }
  if (!FMaker) {
    Q_EMIT Refused(QStringLiteral("授权未保存：没有可用的淘宝接口"));
    return;
  }
  FPending = pending;
  // The worker holds its own shared_ptr to pending and a copy of the maker, and it touches no
  // member of the authorizer.
  const bool started = FCall->Start([pending, maker = FMaker] {
    std::unique_ptr<IPublishPlatform> platform = maker();
    pending->Ok = platform && SessionOwnerOf(*platform, pending->Session, pending->Owner,
                                             &pending->Error);
  });
  // If the call did not start, FPending is cleared so Busy() goes false again, and BusyChanged is
  // never emitted.
  if (!started) {
    FPending.reset();
    return;
  }
  Q_EMIT BusyChanged(true);
}

void TShopAuthorizer::OwnerAnswered() {
  // FPending is taken before anything is emitted, so Busy() is already false when listeners of
  // BusyChanged, Authorized or Refused react, for example a dialog that closes.
  const std::shared_ptr<TPending> pending = std::move(FPending);
  FPending.reset();
  Q_EMIT BusyChanged(false);
  if (!pending) return;
  std::string why = pending->Error;
  TOwnShop shop;
  bool kept = false;
  if (pending->Ok) {
    // The shop is stored only when the owner matches the page's nick, dmData exists and
    // KeepShopSession succeeds; the first two steps may fill why along the way.
    kept = PageNamesOwner(pending->PageNick, pending->Owner, &why) && dmData &&
           KeepShopSession(*dmData, pending->Owner, FKey.AppKey, pending->Session,
                           pending->Expires, FReauthorize, shop, &why);
  } else if (why.empty()) {
    why = "平台没有回答";
  }
  if (kept)
    Q_EMIT Authorized(QString::fromStdString(shop.nick));
  else
    Q_EMIT Refused(QStringLiteral("授权未保存：%1").arg(QString::fromStdString(why)));
}

}  // namespace vistrel
