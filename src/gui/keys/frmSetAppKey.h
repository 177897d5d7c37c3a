#pragma once
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <vector>

#include "api/AppKeyTable.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/RowsModel.h"
#include "gui/widgets/WorkWindow.h"

namespace vistrel {

// The list of API keys with their daily counters: add, change, delete, reset. Each change is
// stored at once through the key table's functions.
class TfrmSetAppKey : public TWorkWindow {
  Q_OBJECT
 public:
  explicit TfrmSetAppKey(QWidget* parent = nullptr);
  ~TfrmSetAppKey() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 public:

  void btnAClick();
  void btnEClick();
  void btnDClick();
  void btnResetClick();
  // Re-reads the keys into the grid, keeping the current key current where it still exists.
  void Refresh();
  // Shows the counters as the key pool has written them since (downloads use the keys while
  // the window is open): the grid keeps its current row, order and scroll position. Runs on
  // its own every kCountersMs while the window is shown.
  void RefreshCounters();
  static constexpr int kCountersMs = 1000;

  QToolBar* rztlbr1;
  QToolButton *btnA, *btnE, *btnD, *btnReset;
  TDataGrid* grdAppKeyInfo;
  TRowsModel* dsData;

 private:
  // Reads the keys and makes the one of `apiId` current when it is there.
  void Load(int32_t apiId);
  static QVariantList Values(const TAppKeyRow& key);
  // The key of the grid's current row, or null when there is none.
  const TAppKeyRow* Current() const;

  std::vector<TAppKeyRow> FRows;
  QTimer FCounters;
  uint64_t FCountersShown = 0;  // the pool's counters version the grid shows
};

}  // namespace vistrel
