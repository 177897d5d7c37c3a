#pragma once
#include <vector>

#include "gui/widgets/CellTextSort.h"

namespace vistrel {

class tItemCls;

// The task list as the download window shows it: sorted by a column's text (the identifier
// at first), and, on request, only the failed tasks.
class TDownloadTaskFilter : public TCellTextSortProxy {
  Q_OBJECT
 public:
  explicit TDownloadTaskFilter(QObject* parent = nullptr);

  void SetOnlyErrors(bool only);
  bool OnlyErrors() const { return FOnlyErrors; }
  // The ticked tasks of the rows shown, in list order: what the buttons act on, since a tick
  // the filter hides is out of the seller's sight.
  std::vector<const tItemCls*> CheckedTasks() const;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  bool FOnlyErrors = false;
};

}  // namespace vistrel
