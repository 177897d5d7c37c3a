#pragma once
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QVariantList>
#include <vector>

namespace vistrel {

// Rows of values as a read-only table under column titles. The window fills it from a core
// function, so the grid shows the data as of that moment.
class TRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum class TKind { Text, Boolean };
  struct TColumn {
    QString Title;
    TKind Kind = TKind::Text;
  };
  // The raw value, for sorting numbers as numbers.
  static constexpr int SortRole = Qt::UserRole + 1;

  explicit TRowsModel(std::vector<TColumn> columns, QObject* parent = nullptr);

  // Replaces every row; each holds one value per column.
  void SetRows(std::vector<QVariantList> rows);
  // The same rows with new values: only the rows whose values changed are told as changed, so a
  // view keeps its current row, its selection and its scroll position. Rows of another count
  // replace the old ones (SetRows).
  void UpdateRows(std::vector<QVariantList> rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TColumn> FColumns;
  std::vector<QVariantList> FRows;
};

// Sorts by the raw values and numbers the rows as they are shown.
class TSortProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

}  // namespace vistrel
