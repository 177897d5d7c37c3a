#pragma once
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <string>
#include <vector>

#include "core/Query.h"

namespace vistrel {

// The rows of an open query as a read-only table, showing chosen columns under their titles.
// It copies the rows on Reload, so the grid shows the query as of that moment.
class TQueryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum class TKind { Text, Boolean };
  struct TColumn {
    std::string Field;
    QString Title;
    TKind Kind = TKind::Text;
  };
  // The raw value, for sorting numbers as numbers.
  static constexpr int SortRole = Qt::UserRole + 1;

  TQueryModel(TQuery& query, std::vector<TColumn> columns, QObject* parent = nullptr);

  // Copies the query's rows again (the query's cursor ends on its first row).
  void Reload();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  TQuery& FQuery;
  std::vector<TColumn> FColumns;
  std::vector<std::vector<TVariant>> FRows;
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

// Moves the query's cursor to row `row` (0-based); false when there is no such row.
bool GotoRow(TQuery& query, int row);

}  // namespace vistrel
