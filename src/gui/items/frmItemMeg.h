#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "gui/widgets/WorkWindow.h"
#include "store/ItemSearch.h"

namespace vistrel {

class IWorkbench;
class TItemData;
class TItemGrid;
class TItemGridModel;

// "宝贝管理": finds stored items, shows every stored field and the newest change in a grid,
// edits them in place, deletes them, shows an item's history, and asks the shell to open an
// item's description in the editor, to export the chosen items and to download them again.
// The grid reads its rows through the store a portion at a time.
class TfrmItemMeg : public TWorkWindow {
  Q_OBJECT
 public:
  explicit TfrmItemMeg(IWorkbench& shell, QWidget* parent = nullptr);
  ~TfrmItemMeg() override;

  // Switches between browse mode (false) and edit mode (true).
  void ShowMode(bool isEdit);
  bool IsEdit() const { return FIsEdit; }
  // Fills the tag list with the stored tags.
  void FillItemTagList();
  // The export record of the grid's current row; none without one.
  std::unique_ptr<TItemData> GetItemData();
  // The conditions as the boxes and fields stand.
  TItemSearch Conditions() const;
  // Writes the grid's edits first; false when they cannot be written and the seller keeps them.
  bool MyCloseQuery() override;

  void btnQClick();
  void btnDClick();
  void btnEClick() { ShowMode(true); }
  void btnBClick() { ShowMode(false); }
  void btnEditDescClick();
  void btnExportClick();
  // "更新宝贝": the ticked items, or without ticks every listed one (asked first above
  // kAskAbove), become download tasks through the shell.
  void btnRefreshClick();
  static constexpr int kAskAbove = 100;
  // The history window of the row's item.
  void ShowHistory(int row);

  QToolBar* rztlbrSyn;
  QToolButton *btnQ, *btnD, *btnE, *btnB, *btnEditDesc, *btnExport, *btnRefresh;
  QGroupBox* rzgrpbx1;
  QCheckBox *chknum_iid, *chktitle, *chkItemTag, *chkIsimgAOk, *chkIsimgBOk;
  QLineEdit *edtnum_iid, *edttitle;
  QComboBox *cbbItemTag, *cbbIsimgAOk, *cbbIsimgBOk;
  // "变动于 … 之后": items with a change on or after the day.
  QCheckBox* chkChanged;
  QDateEdit* dteChanged;
  // "共 N 个宝贝" of the result, and the ticked ones and a find under way.
  QLabel* lblCount;
  TItemGrid* grdData;
  TItemGridModel* qryData;

 protected:
  void showEvent(QShowEvent* event) override;
  // Enter in a search field searches.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateToolBar();
  void CreateConditions();
  // The current row, or the first one when none is current; -1 for an empty grid.
  int CurrentRow() const;
  bool HasRows() const;
  void ShowCount();

  IWorkbench& FShell;
  bool FIsEdit = false;
  bool FShownOnce = false;
  bool FBusy = false;
  QString FFinding;  // the text of a find under way
};

}  // namespace vistrel
