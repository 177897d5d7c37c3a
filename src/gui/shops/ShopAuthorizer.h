#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
#include <string>

#include "publish/ShopAuth.h"

namespace vistrel {

class TBackgroundCall;

// What the authorization page hands back, turned into a stored shop: the callback address is
// read and its signature checked with the key's secret, then the platform is asked whose shop the
// session opens (on a thread of its own: the call may take long), and the shop is stored on the
// main thread. One callback at a time; a second one while the first is under way is ignored.
class TShopAuthorizer : public QObject {
  Q_OBJECT
 public:
  struct TKey {
    std::string AppKey;
    std::string Secret;
  };
  // `callbackUrl`: the installation's AuthCallbackUrl. `reauthorize`: a stored shop's nick when
  // only that shop's session may be kept, else empty.
  TShopAuthorizer(TKey key, std::string callbackUrl, TPlatformMaker maker, std::string reauthorize,
                  QObject* parent = nullptr);

  // Whether a navigation to `url` is the callback (scheme, host, port and path as the setting's).
  bool IsCallback(const QUrl& url) const;
  // Reads the callback and, when it holds a session signed with the key's secret, asks the
  // platform about it; Authorized or Refused follows. Nothing happens while Busy().
  void TakeCallback(const QUrl& url);
  bool Busy() const;

 Q_SIGNALS:
  void BusyChanged(bool busy);
  // The shop is stored with the new session.
  void Authorized(const QString& nick);
  // Nothing was stored, and why.
  void Refused(const QString& why);

 private:
  void OwnerAnswered();

  TKey FKey;
  std::string FCallbackUrl;
  TPlatformMaker FMaker;
  std::string FReauthorize;
  TBackgroundCall* FCall;
  // The callback under way, and what the platform answered about it.
  struct TPending;
  std::shared_ptr<TPending> FPending;
};

}  // namespace vistrel
