#pragma once
#include <QSortFilterProxyModel>

namespace vistrel {

// The task list as the download window shows it: sorted by a column's text (the identifier
// at first), and, on request, only the failed tasks.
class TDownloadTaskFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit TDownloadTaskFilter(QObject* parent = nullptr);

  void SetOnlyErrors(bool only);
  bool OnlyErrors() const { return FOnlyErrors; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  bool FOnlyErrors = false;
};

}  // namespace vistrel
