#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "gui/shops/ShopAuthorizer.h"

class QWebEngineProfile;
class QWebEngineView;

namespace vistrel {

// The browser profile the authorization page loads in (the seller stays signed in where the
// program's browser keeps its cookies), and what keeps it alive meanwhile.
struct TWebProfileLease {
  QWebEngineProfile* Profile = nullptr;
  std::shared_ptr<void> Hold;
};

// "授权店铺": the platform's authorization page in the built-in browser. The seller signs in and
// grants; the page's way back to the callback address is never loaded: it is taken from the
// navigation and handed to the authorizer, and the dialog closes once the shop is stored. A
// refusal is said in a box and the dialog stays, so the seller can grant again.
class TfrmAuthorizeShop : public QDialog {
  Q_OBJECT
 public:
  // `address`: the authorization page (AuthorizeAddress). Without a profile the page gets one of
  // its own that keeps nothing.
  TfrmAuthorizeShop(const QString& address, TShopAuthorizer* authorizer, TWebProfileLease profile,
                    QWidget* parent = nullptr);
  ~TfrmAuthorizeShop() override;

  TShopAuthorizer* Authorizer() const { return FAuthorizer; }
  // The nick of the shop stored, once accepted.
  const QString& Nick() const { return FNick; }

  QWebEngineView* WebAuthorize;
  QLabel* lblState;
  QPushButton* btnReload;
  QPushButton* btnCancel;

 protected:
  void reject() override;

 private:
  void SetBusy(bool busy);

  TWebProfileLease FProfile;
  TShopAuthorizer* FAuthorizer;
  QString FAddress;
  QString FNick;
};

}  // namespace vistrel
