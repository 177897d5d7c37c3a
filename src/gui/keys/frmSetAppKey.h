#pragma once
#include <QToolBar>
#include <QToolButton>

#include "core/Query.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/QueryModel.h"
#include "gui/widgets/WorkWindow.h"

namespace vistrel {

// The list of API keys with their daily counters: add, change, delete, reset. Each change is
// stored at once.
class TfrmSetAppKey : public TWorkWindow {
  Q_OBJECT
 public:
  explicit TfrmSetAppKey(QWidget* parent = nullptr);
  ~TfrmSetAppKey() override;

  void btnAClick();
  void btnEClick();
  void btnDClick();
  void btnResetClick();
  // Re-reads the keys into the grid, keeping the current key current where it still exists.
  void Refresh();

  QToolBar* rztlbr1;
  QToolButton *btnA, *btnE, *btnD, *btnReset;
  TDataGrid* grdAppKeyInfo;
  TQuery qryData;
  TQueryModel* dsData;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  // New rows start as a usable key of priority 0, unused today.
  void qryDataAfterInsert();
  // Puts the query's cursor on the grid's current row; false when there is none.
  bool GotoCurrent();
  QToolButton* AddButton(const char* name, const char* caption, const char* icon,
                         void (TfrmSetAppKey::*handler)());
};

}  // namespace vistrel
