#pragma once
#include <QAbstractTableModel>
#include <string_view>
#include <vector>

#include "gui/widgets/CellTextSort.h"
#include "web/ItemUrlList.h"

namespace vistrel {

// The items a pick window found, each with its tick box: identifier and text, in the order
// they were found. A shop's pages add thousands of rows; each page is one insertion and
// "全选" one change, however many rows.
class TPickListModel : public QAbstractTableModel, public ICellTexts {
  Q_OBJECT
 public:
  enum TColumn { kItemID, kText, kColumns };

  using QAbstractTableModel::QAbstractTableModel;

  void Append(const std::vector<tItemUrl>& items);
  void SetAllChecked(bool checked);
  const tItemUrl& Item(int row) const { return FRows[row].Item; }
  bool Checked(int row) const { return FRows[row].Checked; }

  std::string_view CellText(int row, int column) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct TRow {
    tItemUrl Item;
    bool Checked = false;
  };
  std::vector<TRow> FRows;
};

}  // namespace vistrel
