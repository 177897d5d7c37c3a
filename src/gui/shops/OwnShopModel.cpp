/*
 * Presents a list of shops as a four-column table for Qt views. SetShops replaces the rows and
 * works out each shop's expiry once, against the time given, into a parallel flag vector. data()
 * and Expired() read only those flags, so the state column stays as it was until the next
 * SetShops. ShopAt and Expired check the row and answer null or false outside it.
 */
#include "gui/shops/OwnShopModel.h"

#include <QBrush>
#include <QColor>

namespace vistrel {

// The whole model is reset, so attached views drop their selection and current index. FExpired is
// rebuilt in the same order, so flag i belongs to FShops[i].
void TOwnShopModel::SetShops(std::vector<TOwnShop> shops, const std::string& now) {
  beginResetModel();
  FShops = std::move(shops);
  FExpired.clear();
  for (const TOwnShop& s : FShops) FExpired.push_back(ShopSessionExpired(s, now));
  endResetModel();
}

const TOwnShop* TOwnShopModel::ShopAt(int row) const {
  return row >= 0 && row < static_cast<int>(FShops.size()) ? &FShops[row] : nullptr;
}

int TOwnShopModel::RowOf(const std::string& nick) const {
  for (size_t i = 0; i < FShops.size(); ++i)
    if (FShops[i].nick == nick) return static_cast<int>(i);
  return -1;
}

bool TOwnShopModel::Expired(int row) const {
  return row >= 0 && row < static_cast<int>(FExpired.size()) && FExpired[row];
}

int TOwnShopModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FShops.size());
}

int TOwnShopModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TOwnShopModel::data(const QModelIndex& index, int role) const {
  const TOwnShop* shop = index.isValid() ? ShopAt(index.row()) : nullptr;
  if (!shop) return {};
  // Indexed directly because ShopAt already found this row, and FExpired is as long as FShops.
  const bool expired = FExpired[index.row()];
  if (role == Qt::ForegroundRole && index.column() == kState && expired)
    return QBrush(QColor(0xC0, 0x00, 0x00));
  // Display and tooltip give the same text, except for the expired state's tooltip, which asks for
  // re-authorization.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kNick:
      return QString::fromStdString(shop->nick);
    case kAppKey:
      return QString::fromStdString(shop->appkey);
    case kExpires:
      return shop->expires.empty() ? QStringLiteral("未知") : QString::fromStdString(shop->expires);
    case kState:
      if (role == Qt::ToolTipRole && expired) return QStringLiteral("请重新授权后再发布");
      return expired ? QStringLiteral("已过期") : QStringLiteral("有效");
    default:
      return {};
  }
}

QVariant TOwnShopModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kNick:
      return QStringLiteral("店铺");
    case kAppKey:
      return QStringLiteral("接口密钥");
    case kExpires:
      return QStringLiteral("授权到期");
    case kState:
      return QStringLiteral("状态");
    default:
      return {};
  }
}

}  // namespace vistrel
