#pragma once
#include <QAbstractTableModel>
#include <vector>

#include "store/ItemHistory.h"

namespace vistrel {

// One item's changes as a table, in the order given (the store reads them newest first):
// time, field, old value, new value. A gone mark's new value carries its reason.
class TItemHistoryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { kTime, kField, kOld, kNew, kColumns };

  explicit TItemHistoryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void SetChanges(std::vector<TItemChange> changes);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TItemChange> FChanges;
};

}  // namespace vistrel
