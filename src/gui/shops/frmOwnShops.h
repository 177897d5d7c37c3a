#pragma once
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "gui/shops/frmAuthorizeShop.h"
#include "gui/widgets/WorkWindow.h"
#include "publish/ShopAuth.h"

namespace vistrel {

class TOwnShopModel;
class TShopAuthorizer;

// "我的店铺": the seller's own shops that items are published into, with their keys, expiries and
// whether the session still holds. 授权 adds a shop through the platform's authorization page in
// the built-in browser, 重新授权 renews the chosen shop's session, 删除 forgets a shop and what was
// recorded of publishing into it.
class TfrmOwnShops : public TWorkWindow {
  Q_OBJECT
 public:
  explicit TfrmOwnShops(QWidget* parent = nullptr);
  ~TfrmOwnShops() override;

  // How the window gets a key's platform client; by default the key pool's (PlatformMakerFor).
  using TMakerFor = std::function<TPlatformMaker(const std::string& appkey)>;
  void SetPlatformMakerFor(TMakerFor makerFor) { FMakerFor = std::move(makerFor); }
  // Shows the authorization dialog for `authorizer` at `address` and answers the stored shop's
  // nick, empty when none was; tests put their own in place of the browser.
  using TAuthorizeDialog =
      std::function<QString(QWidget* parent, const QString& address, TShopAuthorizer* authorizer)>;
  void SetAuthorizeDialog(TAuthorizeDialog dialog) { FDialog = std::move(dialog); }

  // Where the authorization page keeps the seller signed in; by default nowhere.
  void SetWebProfile(std::function<TWebProfileLease()> lease) { FLease = std::move(lease); }

  // Re-reads the shops and the keys, keeping the current shop current.
  void Refresh();
  // A new authorizer (the caller's) for the key chosen (`reauthorize`: the shop whose session is
  // renewed); none, after a box saying why, when the key cannot be used.
  TShopAuthorizer* NewAuthorizer(const std::string& appkey, const std::string& reauthorize);

  void btnAuthorizeClick();
  void btnReauthorizeClick();
  void btnDeleteClick();

  QToolBar* rztlbr1;
  QToolButton *btnAuthorize, *btnReauthorize, *btnDelete;
  QLabel* lblAppKey;
  QComboBox* cboAppKey;
  QTableView* grdShops;
  TOwnShopModel* dsShops;

 protected:
  // Shops and keys changed elsewhere meanwhile (the command line, 淘宝接口设置) show when it does.
  void showEvent(QShowEvent* event) override;

 private:
  // Authorizes with `appkey`; `reauthorize` as NewAuthorizer.
  void Authorize(const std::string& appkey, const std::string& reauthorize);
  void Load(const std::string& currentNick);
  int CurrentRow() const;

  TMakerFor FMakerFor;
  TAuthorizeDialog FDialog;
  std::function<TWebProfileLease()> FLease;
};

}  // namespace vistrel
