#pragma once
#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "store/OwnShops.h"

namespace vistrel {

// The seller's own shops as a table: 店铺, 接口密钥, 授权到期 and 状态 ("有效" or "已过期" as of
// the time given with the rows). Holds no sessions.
class TOwnShopModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { kNick, kAppKey, kExpires, kState, kColumns };

  using QAbstractTableModel::QAbstractTableModel;

  // `now` decides which shops show as expired ("yyyy-MM-dd HH:mm:ss").
  void SetShops(std::vector<TOwnShop> shops, const std::string& now);
  const TOwnShop* ShopAt(int row) const;
  // The row of the shop of `nick`, -1 when none.
  int RowOf(const std::string& nick) const;
  bool Expired(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TOwnShop> FShops;
  std::vector<bool> FExpired;
};

}  // namespace vistrel
