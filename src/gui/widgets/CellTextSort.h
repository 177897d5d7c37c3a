#pragma once
#include <QSortFilterProxyModel>
#include <string_view>

namespace vistrel {

// A table model whose cells are texts kept as UTF-8 it can hand out in place.
class ICellTexts {
 public:
  virtual ~ICellTexts() = default;
  virtual std::string_view CellText(int row, int column) const = 0;
};

// Sorts by the shown texts in the default order (code point by code point, case counts) when
// the source model is an ICellTexts, without making a string per comparison: over a list of
// 100,000 rows that is most of a sort's time.
class TCellTextSortProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setSourceModel(QAbstractItemModel* model) override;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  const ICellTexts* FCells = nullptr;  // the source model as ICellTexts, when it is one
};

}  // namespace vistrel
