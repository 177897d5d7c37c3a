/*
 * A work window that lists the seller's shops from dmData and drives their authorization. Load
 * reads the shops and the app keys, fills the model and the key combo, and reselects a shop by
 * nick. Refresh calls it with the current shop, and showEvent calls Refresh. Authorize builds a
 * TShopAuthorizer for one key, shows it through FDialog, then reloads with the stored nick
 * selected. The maker lookup, the dialog and the browser profile sit in std::function members,
 * which the setters can replace.
 */
#include "gui/shops/frmOwnShops.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <memory>

#include "api/AppKeyTable.h"
#include "api/AuthorizeCallback.h"
#include "core/InstallConfig.h"
#include "core/UserDialogs.h"
#include "core/dmData.h"
#include "gui/shops/OwnShopModel.h"
#include "gui/shops/ShopAuthorizer.h"
#include "gui/shops/frmAuthorizeShop.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/WindowState.h"
#include "store/OwnShops.h"

namespace vistrel {

TfrmOwnShops::TfrmOwnShops(QWidget* parent)
    : TWorkWindow(parent),
      FMakerFor([](const std::string& appkey) {
        // Without dmData the maker is empty, and NewAuthorizer then refuses with a box.
        return dmData ? PlatformMakerFor(*dmData, appkey) : TPlatformMaker();
      }),
      FDialog([this](QWidget* parent, const QString& address, TShopAuthorizer* authorizer) {
        // The lease is asked for anew for each dialog; an empty lease makes the dialog create a
        // profile of its own. The dialog is modal and lives only for this call, and its nick is
        // empty unless it was accepted.
        TfrmAuthorizeShop dialog(address, authorizer, FLease ? FLease() : TWebProfileLease(),
                                 parent);
        return dialog.exec() == QDialog::Accepted ? dialog.Nick() : QString();
      }) {
  setWindowTitle(QStringLiteral("我的店铺"));
  setAttribute(Qt::WA_DeleteOnClose);
  SetTag(14);

  rztlbr1 = Named(new QToolBar(this), "rztlbr1");
  rztlbr1->setIconSize(QSize(16, 16));
  btnAuthorize = AddToolButton(rztlbr1, "btnAuthorize", QStringLiteral("授权"), "add",
                               Bound(this, &TfrmOwnShops::btnAuthorizeClick));
  btnReauthorize = AddToolButton(rztlbr1, "btnReauthorize", QStringLiteral("重新授权"), "reset",
                                 Bound(this, &TfrmOwnShops::btnReauthorizeClick));
  btnDelete = AddToolButton(rztlbr1, "btnDelete", QStringLiteral("删除"), "delete",
                            Bound(this, &TfrmOwnShops::btnDeleteClick));
  rztlbr1->addSeparator();
  lblAppKey = Named(new QLabel(QStringLiteral(" 接口密钥："), rztlbr1), "lblAppKey");
  cboAppKey = Named(new QComboBox(rztlbr1), "cboAppKey");
  cboAppKey->setToolTip(QStringLiteral("授权新店铺时使用的淘宝接口密钥"));
  cboAppKey->setMinimumContentsLength(12);
  lblAppKey->setBuddy(cboAppKey);
  cboAppKey->setAccessibleName(QStringLiteral("接口密钥"));
  rztlbr1->addWidget(lblAppKey);
  rztlbr1->addWidget(cboAppKey);

  dsShops = new TOwnShopModel(this);
  grdShops = NewRowList("grdShops", this);
  grdShops->setAccessibleName(QStringLiteral("我的店铺"));
  grdShops->setModel(dsShops);
  grdShops->horizontalHeader()->setStretchLastSection(true);
  grdShops->setColumnWidth(TOwnShopModel::kNick, 200);
  grdShops->setColumnWidth(TOwnShopModel::kAppKey, 140);
  grdShops->setColumnWidth(TOwnShopModel::kExpires, 160);
  // Double-clicking a row renews that row's shop, the same as the 重新授权 button.
  connect(grdShops, &QTableView::doubleClicked, this, &TfrmOwnShops::btnReauthorizeClick);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(rztlbr1);
  layout->addWidget(grdShops);
  Load({});
  TWindowState::Remember(this, QStringLiteral("frmOwnShops"));
}

TfrmOwnShops::~TfrmOwnShops() = default;

void TfrmOwnShops::Load(const std::string& currentNick) {
  std::vector<TOwnShop> shops;
  std::string error;
  // A read failure is reported, but the model is still reset with whatever shops holds.
  if (dmData && !ListOwnShops(*dmData, shops, false, &error)) ShowMeg(2, "读取店铺失败：" + error);
  dsShops->SetShops(std::move(shops), ShopClockNow());

  // The chosen key is saved before the combo is cleared, so a key that is still listed stays
  // chosen. Otherwise the combo falls back to its first item.
  const QString chosen = cboAppKey->currentText();
  cboAppKey->clear();
  std::vector<TAppKeyRow> keys;
  if (dmData && ListAppKeys(*dmData, keys, &error))
    for (const TAppKeyRow& k : keys) cboAppKey->addItem(QString::fromStdString(k.appkey));
  if (const int at = cboAppKey->findText(chosen); at >= 0) cboAppKey->setCurrentIndex(at);
  // One key leaves nothing to choose.
  cboAppKey->setEnabled(cboAppKey->count() > 1);

  // An empty nick, or one that is no longer listed, leaves no row selected.
  const int row = dsShops->RowOf(currentNick);
  if (row >= 0) grdShops->selectRow(row);
  // These buttons depend only on whether any shop is listed; the click handlers check the
  // selection themselves.
  btnReauthorize->setEnabled(dsShops->rowCount() > 0);
  btnDelete->setEnabled(dsShops->rowCount() > 0);
}

void TfrmOwnShops::showEvent(QShowEvent* event) {
  TWorkWindow::showEvent(event);
  Refresh();
}

void TfrmOwnShops::Refresh() {
  const TOwnShop* current = dsShops->ShopAt(CurrentRow());
  Load(current ? current->nick : std::string());
}

int TfrmOwnShops::CurrentRow() const {
  const QModelIndex index = grdShops->currentIndex();
  return index.isValid() ? index.row() : -1;
}

TShopAuthorizer* TfrmOwnShops::NewAuthorizer(const std::string& appkey,
                                             const std::string& reauthorize) {
  TShopAuthorizer::TKey key{appkey, {}};
  std::string error;
  if (!dmData || !AppKeySecretOf(*dmData, appkey, key.Secret, &error)) {
    ShowMeg(1, "无法授权：" + error);
    return nullptr;
  }
  TPlatformMaker maker = FMakerFor(appkey);
  if (!maker) {
    ShowMeg(1, "无法授权：接口ID " + appkey + " 没有可用的淘宝接口");
    return nullptr;
  }
  return new TShopAuthorizer(std::move(key), InstallConfig().AuthCallbackUrl(), std::move(maker),
                             reauthorize);
}

void TfrmOwnShops::Authorize(const std::string& appkey, const std::string& reauthorize) {
  // The authorizer is owned here and destroyed when Authorize returns, after the modal dialog has
  // closed.
  std::unique_ptr<TShopAuthorizer> authorizer(NewAuthorizer(appkey, reauthorize));
  if (!authorizer) return;
  const QString address = QString::fromStdString(
      AuthorizeAddress(InstallConfig().AuthorizeUrl(), appkey, InstallConfig().AuthCallbackUrl()));
  const QString nick = FDialog(this, address, authorizer.get());
  // A cancelled or failed authorization reloads with no shop selected.
  Load(nick.isEmpty() ? std::string() : nick.toStdString());
}

void TfrmOwnShops::btnAuthorizeClick() {
  if (cboAppKey->count() == 0) {
    ShowMeg(1, "没有淘宝接口密钥：请先在“淘宝接口设置”中添加接口密钥，再授权店铺。");
    return;
  }
  Authorize(cboAppKey->currentText().toStdString(), {});
}

void TfrmOwnShops::btnReauthorizeClick() {
  const TOwnShop* shop = dsShops->ShopAt(CurrentRow());
  if (!shop) {
    ShowMeg(1, "请先在列表中选择要重新授权的店铺。");
    return;
  }
  // The shop's own key while the pool has it; else the one chosen above.
  std::string appkey = shop->appkey;
  // Suppose a shop was stored under key A and A has since left the pool: the shop is renewed with
  // the key chosen in the combo. An empty combo gives an empty key, which is refused below.
  if (cboAppKey->findText(QString::fromStdString(appkey)) < 0)
    appkey = cboAppKey->currentText().toStdString();
  if (appkey.empty()) {
    ShowMeg(1, "没有淘宝接口密钥：请先在“淘宝接口设置”中添加接口密钥，再授权店铺。");
    return;
  }
  // The nick is copied because shop points into the model's rows, and any reload replaces them.
  const std::string nick = shop->nick;
  Authorize(appkey, nick);
}

void TfrmOwnShops::btnDeleteClick() {
  const TOwnShop* shop = dsShops->ShopAt(CurrentRow());
  if (!shop) {
    ShowMeg(1, "请先在列表中选择要删除的店铺。");
    return;
  }
  const std::string nick = shop->nick;
  if (!AskMeg("删除店铺 " + nick + " 的授权和它的发布记录吗？")) return;
  std::string error;
  // A negative result means failure; the list is reloaded whether or not the removal succeeded.
  if (RemoveOwnShop(*dmData, nick, &error) < 0) ShowMeg(2, "店铺 " + nick + " 未能删除：" + error);
  Load({});
}

}  // namespace vistrel
