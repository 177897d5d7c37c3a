#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "filter/FilerDescCls.h"

namespace vistrel {

// The owner's transformation rules: flags, account, rule lists, price, quantity, title and
// description texts. Reads Filer.dat when made, writes it only on "保存(&S)"; leaving any other
// way discards every change. A Filer.dat that cannot be read is named above the tabs, with the
// reason, while the window shows the defaults; saving then keeps a copy of it aside.
class TfrmSetSys : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSetSys(QWidget* parent = nullptr);
  ~TfrmSetSys() override;

  void FillData();
  void btnSClick();
  void btnCClick();
  void btnInsClick();
  void btnEditClick();
  void btnDelClick();
  void btn1Click();
  void btn3Click();
  void btn2Click();
  // Keeps the controls that depend on a check box enabled or disabled.
  void UpdateEnabled();

  TFilerDescCls& FilerDescCls() { return *FFilerDescCls; }

  // Says that Filer.dat could not be read and why; hidden when it could.
  QLabel* lblBroken;
  QTabWidget* pcSetSys;
  QWidget *tsExport, *tsReplaceA, *tsReplaceB, *tsReplaceC;
  // "导出文件设置"
  QCheckBox *chkLoadItemImg, *chkLoadPropImg, *chkLoadDecsImag, *chkMapFiler, *chkFuwuServerFiler,
      *chkDelNoFindImg, *chkDelItemLink, *chkOnlyExpTbPic, *chkAutoZipPic, *chkDelWangWang;
  QRadioButton *rbDelItemLink, *rbDelItemLinkOnly;
  // "自动替换设置A"
  QCheckBox* chkChgWangWang;
  QLineEdit* edtNick;
  QGroupBox* chkRegExListCheckBox;
  QToolBar* tlbRegExList;
  QAction *btnIns, *btnDel, *btnEdit;
  QTreeWidget* lvRegExList;
  // "自动替换设置B"
  QCheckBox* chkAdjustPrice;
  QRadioButton *rbAdjustPriceCount, *rbAdjustPriceRate;
  QDoubleSpinBox *edtAdjustPriceCount, *edtAdjustPriceRate;
  QCheckBox* chkChgCount;
  QSpinBox* edtChgCount;
  QCheckBox *chkBeginTitleAdd, *chkEndTitleAdd;
  QLineEdit *edtBeginTitleAdd, *edtEndTitleAdd;
  QGroupBox* chkRegExTitleKeyCheckBox;
  QToolBar* tlbRegExTitleKey;
  QAction *btn1, *btn2, *btn3;
  QTreeWidget* lvRegExTitleKey;
  // "自动替换设置C"
  QCheckBox *chkBeginAddDesc, *chkEndAddDesc;
  QPlainTextEdit *memBeginAddDesc, *memEndAddDesc;

  QPushButton* btnS;
  QPushButton* btnC;

 private:
  struct TFlagBox {
    QCheckBox* Box;
    Options Flag;
  };
  // Check boxes that stand for exactly one flag.
  std::vector<TFlagBox> FlagBoxes() const;

  void CreateExportTab();
  void CreateReplaceATab();
  void CreateReplaceBTab();
  void CreateReplaceCTab();
  QGroupBox* CreateRuleGroup(const QString& caption, QToolBar*& toolbar, QTreeWidget*& list,
                             QAction*& add, QAction*& remove, QAction*& change);

  // The rule lists' shared steps: `title` picks the dialog and the list.
  void AddRule(bool title);
  void ChangeRule(bool title);
  void DeleteRule(bool title);
  bool EditRule(bool title, tMyRegEx& rule);
  static void ShowRules(QTreeWidget* list, const std::vector<tMyRegEx>& rules);

  std::unique_ptr<TFilerDescCls> FFilerDescCls;
  // The description boxes' texts as FillData left them.
  QString FShownBeginAddDesc, FShownEndAddDesc;
};

}  // namespace vistrel
