/*
 * Builds the item management window and routes every action through it. The constructor builds the
 * toolbar, then the condition fields, then the grid over a TItemGridModel; the grid needs both
 * before ShowMode can set the buttons for browse mode. Each toolbar button first writes the grid's
 * open edits and runs only when they were all written; closing the window does the same. The
 * search fields become a TItemSearch for the model. Editing a description, exporting and
 * downloading again are handed to the shell. FBusy makes a click that arrives while another such
 * action runs do nothing.
 */
#include "gui/items/frmItemMeg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/CommonFuncs.h"
#include "core/UserDialogs.h"
#include "core/dmData.h"
#include "export/ItemDataLoad.h"
#include "gui/items/ItemGrid.h"
#include "gui/items/ItemGridModel.h"
#include "gui/items/frmItemHistory.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/WindowState.h"
#include "gui/widgets/Workbench.h"
#include "store/ItemRows.h"

namespace vistrel {

namespace {
// Fixed height of the conditions box, sized for its two rows of fields.
constexpr int kConditionsHeight = 78;
// Tooltip of the description button while the shell cannot edit items.
constexpr const char* kNotYet = "尚未提供";
}  // namespace

// The order matters: CreateConditions puts lblCount on rztlbrSyn, so the toolbar must exist first,
// and ShowMode at the end needs both the grid and the buttons.
TfrmItemMeg::TfrmItemMeg(IWorkbench& shell, QWidget* parent) : TWorkWindow(parent), FShell(shell) {
  setWindowTitle(QStringLiteral("宝贝管理"));
  setAttribute(Qt::WA_DeleteOnClose);
  SetTag(3);
  CreateToolBar();
  CreateConditions();
  qryData = new TItemGridModel(*dmData, this);
  connect(qryData, &TItemGridModel::ErrorOccurred, this,
          [](const QString& message) { ShowMeg(1, message.toStdString()); });
  grdData = Named(new TItemGrid(qryData, this), "grdData");
  grdData->setAccessibleName(QStringLiteral("宝贝列表"));
  // In edit mode a double click belongs to the cell, so the description editor opens from the grid
  // only in browse mode, and only while its button is enabled.
  connect(grdData, &TItemGrid::RowDoubleClicked, this, [this] {
    if (!FIsEdit && btnEditDesc->isEnabled()) btnEditDescClick();
  });
  connect(grdData, &TItemGrid::ChangesDoubleClicked, this, &TfrmItemMeg::ShowHistory);
  // The count label follows every change to the result: a new search, deleted rows and ticks.
  connect(qryData, &QAbstractItemModel::modelReset, this, &TfrmItemMeg::ShowCount);
  connect(qryData, &QAbstractItemModel::rowsRemoved, this, &TfrmItemMeg::ShowCount);
  connect(grdData, &TItemGrid::TicksChanged, this, &TfrmItemMeg::ShowCount);
  // The find text stays in FFinding until the find ends, so every ShowCount in between keeps
  // showing it.
  connect(grdData, &TItemGrid::FindStarted, this, [this](const QString& text) {
    FFinding = text;
    ShowCount();
  });
  connect(grdData, &TItemGrid::FindEnded, this, [this] {
    FFinding.clear();
    ShowCount();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(rztlbrSyn);
  layout->addWidget(rzgrpbx1);
  layout->addWidget(grdData, 1);
  // The window always starts in browse mode.
  ShowMode(false);
  TWindowState::Remember(this, QStringLiteral("frmItemMeg"));
}

TfrmItemMeg::~TfrmItemMeg() = default;

void TfrmItemMeg::CreateToolBar() {
  rztlbrSyn = Named(new QToolBar(this), "rztlbrSyn");
  rztlbrSyn->setIconSize(QSize(16, 16));
  rztlbrSyn->setFixedHeight(29);
  // A button takes no focus, so a cell editor stays open under it: its value and the row's
  // other changes are written before any action, which runs only when nothing stays unwritten.
  const auto afterEdits = [this](void (TfrmItemMeg::*handler)()) {
    return [this, handler] {
      // When CommitEdits fails, the action is dropped and the cell editor stays open with its
      // value.
      if (grdData->CommitEdits()) (this->*handler)();
    };
  };
  btnQ = AddToolButton(rztlbrSyn, "btnQ", QStringLiteral("查询"), "search",
                       afterEdits(&TfrmItemMeg::btnQClick));
  btnD = AddToolButton(rztlbrSyn, "btnD", QStringLiteral("删除"), "delete",
                       afterEdits(&TfrmItemMeg::btnDClick));
  btnE = AddToolButton(rztlbrSyn, "btnE", QStringLiteral("编辑模式"), "edit",
                       afterEdits(&TfrmItemMeg::btnEClick));
  btnB = AddToolButton(rztlbrSyn, "btnB", QStringLiteral("浏览模式"), "browse",
                       afterEdits(&TfrmItemMeg::btnBClick));
  rztlbrSyn->addSeparator();
  rztlbrSyn->addSeparator();
  btnEditDesc = AddToolButton(rztlbrSyn, "btnEditDesc", QStringLiteral("宝贝描述"), "itemedit",
                              afterEdits(&TfrmItemMeg::btnEditDescClick));
  rztlbrSyn->addSeparator();
  btnExport = AddToolButton(rztlbrSyn, "btnExport", QStringLiteral("导出宝贝"), "export",
                            afterEdits(&TfrmItemMeg::btnExportClick));
  rztlbrSyn->addSeparator();
  btnRefresh = AddToolButton(rztlbrSyn, "btnRefresh", QStringLiteral("更新宝贝"), "reset",
                             afterEdits(&TfrmItemMeg::btnRefreshClick));
  btnRefresh->setToolTip(
      QStringLiteral("重新下载勾选的宝贝（未勾选时为当前列出的宝贝），记录它们的变动"));
  // The editor comes with its own window; until the program has one the button waits.
  if (!FShell.CanEditItem()) {
    btnEditDesc->setEnabled(false);
    btnEditDesc->setToolTip(QString::fromUtf8(kNotYet));
  }
}

void TfrmItemMeg::CreateConditions() {
  rzgrpbx1 = Named(new QGroupBox(QStringLiteral("查询条件"), this), "rzgrpbx1");
  rzgrpbx1->setFixedHeight(kConditionsHeight);
  auto* grid = new QGridLayout(rzgrpbx1);
  grid->setContentsMargins(8, 2, 8, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);

  // Makes a condition checkbox named for its field, with its caption, in the conditions box.
  auto check = [this](const char* name, const char* caption) {
    return Named(new QCheckBox(QString::fromUtf8(caption), rzgrpbx1), name);
  };
  // Each input stays disabled until its checkbox is ticked. Its accessible name is the caption
  // without the full-width colon, so "数字ID：" becomes "数字ID".
  auto pair = [](QCheckBox* box, QWidget* input) {
    input->setEnabled(false);
    input->setAccessibleName(box->text().remove(QStringLiteral("：")));
    QObject::connect(box, &QCheckBox::toggled, input, &QWidget::setEnabled);
  };
  chknum_iid = check("chknum_iid", "数字ID：");
  edtnum_iid = Named(new QLineEdit(rzgrpbx1), "edtnum_iid");
  // Only digits can be typed. The pattern allows an empty text, so a ticked box with an empty
  // field is still accepted here.
  edtnum_iid->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtnum_iid));
  pair(chknum_iid, edtnum_iid);
  chktitle = check("chktitle", "宝贝名称：");
  edttitle = Named(new QLineEdit(rzgrpbx1), "edttitle");
  edttitle->setMinimumWidth(200);
  pair(chktitle, edttitle);
  chkItemTag = check("chkItemTag", "用户标识：");
  cbbItemTag = Named(new QComboBox(rzgrpbx1), "cbbItemTag");
  cbbItemTag->setEditable(true);
  cbbItemTag->setMinimumWidth(120);
  cbbItemTag->setInsertPolicy(QComboBox::NoInsert);
  pair(chkItemTag, cbbItemTag);
  // Index 0 means downloaded and index 1 not downloaded; Conditions depends on this order.
  const QStringList states{QStringLiteral("已下载"), QStringLiteral("未下载")};
  chkIsimgAOk = check("chkIsimgAOk", "商品图片下载情况：");
  cbbIsimgAOk = Named(new QComboBox(rzgrpbx1), "cbbIsimgAOk");
  cbbIsimgAOk->addItems(states);
  pair(chkIsimgAOk, cbbIsimgAOk);
  chkIsimgBOk = check("chkIsimgBOk", "属性图片下载情况：");
  cbbIsimgBOk = Named(new QComboBox(rzgrpbx1), "cbbIsimgBOk");
  cbbIsimgBOk->addItems(states);
  pair(chkIsimgBOk, cbbIsimgBOk);
  chkChanged = check("chkChanged", "变动于：");
  // Starts a week back: opened on the 10th, it shows the 3rd.
  dteChanged = Named(new QDateEdit(QDate::currentDate().addDays(-7), rzgrpbx1), "dteChanged");
  dteChanged->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  dteChanged->setCalendarPopup(true);
  pair(chkChanged, dteChanged);
  // Replaces the name pair gave it ("变动于"), which alone would not say the date is a lower bound.
  dteChanged->setAccessibleName(QStringLiteral("变动于此日期之后"));
  auto* lblAfter = Named(new QLabel(QStringLiteral("之后"), rzgrpbx1), "lblAfter");
  // Enter in any of these fields starts a search. The editable combo's inner line edit is listed
  // too, because that line edit is the widget that receives its key presses.
  for (QWidget* w : std::initializer_list<QWidget*>{
           chknum_iid, edtnum_iid, chktitle, edttitle, chkItemTag, cbbItemTag,
           cbbItemTag->lineEdit(), chkIsimgAOk, cbbIsimgAOk, chkIsimgBOk, cbbIsimgBOk, chkChanged,
           dteChanged})
    w->installEventFilter(this);
  // At the toolbar's right end: the conditions' rows have no room left at 800 pixels.
  lblCount = Named(new QLabel(rztlbrSyn), "lblCount");
  lblCount->setAccessibleName(QStringLiteral("宝贝数量"));
  lblCount->setContentsMargins(0, 0, 8, 0);
  // The expanding gap pushes lblCount to the toolbar's right end.
  auto* gap = new QWidget(rztlbrSyn);
  gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  rztlbrSyn->addWidget(gap);
  rztlbrSyn->addWidget(lblCount);

  grid->addWidget(chknum_iid, 0, 0);
  grid->addWidget(edtnum_iid, 0, 1);
  grid->addWidget(chktitle, 0, 2);
  grid->addWidget(edttitle, 0, 3);
  grid->addWidget(chkItemTag, 0, 4);
  grid->addWidget(cbbItemTag, 0, 5);
  grid->addWidget(chkIsimgAOk, 1, 0);
  grid->addWidget(cbbIsimgAOk, 1, 1);
  grid->addWidget(chkIsimgBOk, 1, 2);
  grid->addWidget(cbbIsimgBOk, 1, 3, Qt::AlignLeft);
  grid->addWidget(chkChanged, 1, 4);
  auto* since = new QHBoxLayout;
  since->setSpacing(4);
  since->addWidget(dteChanged);
  since->addWidget(lblAfter);
  grid->addLayout(since, 1, 5);
  // Column 3 widens the title field. Column 6 holds no widget, so it takes the remaining width and
  // the other fields keep their size.
  grid->setColumnStretch(3, 1);
  grid->setColumnStretch(6, 1);
}

void TfrmItemMeg::showEvent(QShowEvent* event) {
  TWorkWindow::showEvent(event);
  // The tag list is read on the first show only; later shows keep it as it is.
  if (FShownOnce) return;
  FShownOnce = true;
  FillItemTagList();
}

// Even when reading fails the list is cleared and left empty. The text the seller typed is put
// back either way, so a chosen tag survives the refill.
void TfrmItemMeg::FillItemTagList() {
  std::vector<std::string> tags;
  TItemRows rows(*dmData);
  if (!rows.ItemTagList(tags)) ShowMeg(2, "读取用户标识失败：" + rows.LastError());
  const QString typed = cbbItemTag->currentText();
  cbbItemTag->clear();
  for (const std::string& tag : tags) cbbItemTag->addItem(QString::fromStdString(tag));
  cbbItemTag->setEditText(typed);
}

// Every value is read whether or not its box is ticked; the By… flags decide which ones count.
TItemSearch TfrmItemMeg::Conditions() const {
  TItemSearch s;
  s.ByNum_iid = chknum_iid->isChecked();
  s.Num_iid = edtnum_iid->text().toStdString();
  s.ByTitle = chktitle->isChecked();
  s.Title = edttitle->text().toStdString();
  s.ByItemTag = chkItemTag->isChecked();
  s.ItemTag = cbbItemTag->currentText().toStdString();
  s.ByImgA = chkIsimgAOk->isChecked();
  // Index 0 ("已下载") gives true and index 1 gives false.
  s.ImgAOk = cbbIsimgAOk->currentIndex() != 1;
  s.ByImgB = chkIsimgBOk->isChecked();
  s.ImgBOk = cbbIsimgBOk->currentIndex() != 1;
  s.ByChangedSince = chkChanged->isChecked();
  // The date goes to the search as text, for example "2024-03-05" in the yyyy-MM-dd form.
  s.ChangedSince = dteChanged->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  return s;
}

// Export and download-again are only offered in browse mode; E and B each stay enabled only in the
// mode they do not lead to.
void TfrmItemMeg::ShowMode(bool isEdit) {
  FIsEdit = isEdit;
  grdData->SetEditMode(isEdit);
  btnE->setEnabled(!isEdit);
  btnB->setEnabled(isEdit);
  btnExport->setEnabled(!isEdit);
  btnRefresh->setEnabled(!isEdit);
}

// Installed only on the condition widgets. Return or Enter clicks btnQ, so the search also writes
// pending edits first, and the key is consumed so it does nothing else.
bool TfrmItemMeg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnQ->click();
      return true;
    }
  }
  return TWorkWindow::eventFilter(watched, event);
}

// With a closed model the label is blank. Otherwise it reads, for example, "共 25 个宝贝，已勾选 3
// 个，正在查找“abc”…"; each part after the first appears only while there are ticks or a find runs.
void TfrmItemMeg::ShowCount() {
  if (!qryData->IsOpen()) {
    lblCount->clear();
    return;
  }
  QString text = QStringLiteral("共 %1 个宝贝").arg(qryData->rowCount());
  if (grdData->TickedCount() > 0) text += QStringLiteral("，已勾选 %1 个").arg(grdData->TickedCount());
  if (!FFinding.isEmpty()) text += QStringLiteral("，正在查找“%1”…").arg(FFinding);
  lblCount->setText(text);
}

bool TfrmItemMeg::HasRows() const { return qryData->IsOpen() && qryData->rowCount() > 0; }

// With rows but no current one this gives 0. For example, right after a search with no row
// clicked, row 0 is used.
int TfrmItemMeg::CurrentRow() const {
  if (!HasRows()) return -1;
  const int row = grdData->CurrentRow();
  return row >= 0 ? row : 0;
}

void TfrmItemMeg::btnQClick() {
  // A click during a query that is already running is ignored.
  if (FBusy) return;
  FBusy = true;
  if (!qryData->Search(Conditions())) ShowMeg(2, "查询失败：" + qryData->LastError());
  FBusy = false;
}

// Nothing is asked on an empty or closed grid.
void TfrmItemMeg::btnDClick() {
  if (FBusy || !HasRows()) return;
  if (!AskMeg("是否确定删除？")) return;
  std::vector<int> rows = grdData->SelectedRows();
  // In edit mode only the current row is deleted, whatever is selected. In browse mode the
  // selected rows are deleted, or the current row when none is selected.
  if (FIsEdit || rows.empty()) rows = {CurrentRow()};
  FBusy = true;
  if (!qryData->DeleteRows(rows)) ShowMeg(2, "删除失败：" + qryData->LastError());
  FBusy = false;
}

// The export record is loaded afresh by the row's num_iid.
std::unique_ptr<TItemData> TfrmItemMeg::GetItemData() {
  const int row = CurrentRow();
  if (row < 0) return nullptr;
  return LoadItemData(qryData->FullText(row, "num_iid").toStdString());
}

void TfrmItemMeg::btnEditDescClick() {
  const int row = CurrentRow();
  if (row < 0) return;
  // The ID is trimmed so that one holding only spaces counts as empty.
  const std::string num_iid = TrimStr(qryData->FullText(row, "num_iid").toStdString());
  if (num_iid.empty()) {
    ShowMeg(1, "宝贝的数字ID不能为空！");
    return;
  }
  const QString desc = qryData->FullText(row, "description");
  if (!FShell.EditItem(QString::fromStdString(num_iid), desc)) ShowMeg(1, "打开宝贝描述窗体失败！");
}

// Export needs selected rows; the current row alone is not enough here.
void TfrmItemMeg::btnExportClick() {
  if (FBusy) return;
  const std::vector<int> rows = grdData->SelectedRows();
  if (!qryData->IsOpen() || rows.empty()) {
    ShowMeg(1, "请先选择需要导出的宝贝！");
    return;
  }
  FBusy = true;
  std::vector<std::unique_ptr<TItemData>> items;
  items.reserve(rows.size());
  // Records are loaded in selection order, one per selected row, and handed over together.
  for (int row : rows)
    items.push_back(LoadItemData(qryData->FullText(row, "num_iid").toStdString()));
  FShell.ExportItems(std::move(items));
  FBusy = false;
}

// Ticked items take precedence; with no ticks every listed item is used. For example, 150 listed
// items ask first because 150 > kAskAbove (100), while 80 are queued without asking.
void TfrmItemMeg::btnRefreshClick() {
  if (FBusy) return;
  TStoredChoice choice;
  choice.ItemIDs = grdData->TickedIds();
  if (choice.ItemIDs.empty() && qryData->IsOpen()) {
    choice.ItemIDs = qryData->ItemIds();
    const size_t count = choice.ItemIDs.size();
    if (count > kAskAbove && !AskMeg("要更新当前列出的 " + std::to_string(count) + " 个宝贝吗？"))
      return;
  }
  // Also reached when the model is closed or the listing is empty.
  if (choice.ItemIDs.empty()) {
    ShowMeg(1, "没有可更新的宝贝：请先查询，并勾选需要更新的宝贝。");
    return;
  }
  FBusy = true;
  QString error;
  // A negative result from the shell means failure, and error holds the reason.
  if (FShell.RefreshItems(choice, error) < 0)
    ShowMeg(1, "更新宝贝失败：" + error.toStdString());
  FBusy = false;
}

void TfrmItemMeg::ShowHistory(int row) {
  // Rows outside the model, such as -1 for no row, open nothing.
  if (row < 0 || row >= qryData->rowCount()) return;
  const QString num_iid = qryData->FullText(row, "num_iid").trimmed();
  // The title is taken from the title column's display data, as the grid shows it.
  const QString title = qryData->index(row, TItemGridModel::kTitleColumn).data().toString();
  auto* dialog = new TfrmItemHistory(num_iid, title, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() shows the dialog window-modal without blocking; WA_DeleteOnClose frees it when it
  // closes.
  dialog->open();
}

bool TfrmItemMeg::MyCloseQuery() { return grdData->CommitEdits(); }

// The close is refused while edits cannot be written, so the window stays open with them.
void TfrmItemMeg::closeEvent(QCloseEvent* event) {
  if (!grdData->CommitEdits()) {
    event->ignore();
    return;
  }
  TWorkWindow::closeEvent(event);
}

}  // namespace vistrel
