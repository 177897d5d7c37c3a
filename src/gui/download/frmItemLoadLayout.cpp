// The controls of TfrmItemLoad and their places.
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

#include "gui/download/DownloadTaskFilter.h"
#include "gui/download/DownloadTaskModel.h"
#include "gui/download/DownloadWorkerModel.h"
#include "gui/download/frmItemLoad.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/SizePanel.h"
#include "gui/widgets/WindowState.h"

namespace vistrel {

namespace {
// The task list keeps at least this many rows in view before the worker panel gives way; the
// worker panel never needs more than the most workers a run has.
constexpr int kTaskRowsKept = 10;
// Matches the top of edtThrCount's range in CreateOptionGroup; the worker list's maximum height is
// worked out for this many rows.
constexpr int kMostWorkers = 5;

// A caption whose control is named after it, for the screen readers and the tests.
QLabel* Caption(const char* text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setBuddy(buddy);
  // The name is the caption without its full-width colon, so "店铺帐号：" names the field "店铺帐号"; later
  // setAccessibleName calls replace it.
  buddy->setAccessibleName(label->text().remove(QStringLiteral("：")));
  return label;
}

// Captions and their fields side by side, kept together when a row wraps.
QWidget* Together(QWidget* parent, std::initializer_list<QWidget*> parts, int stretchOf = -1) {
  // Each part is reparented into one box, so TFlowLayout moves the caption and its field as a
  // unit.
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  int i = 0;
  for (QWidget* w : parts) {
    w->setParent(box);
    // Only the part at index stretchOf grows; the default of -1 matches none, so every part keeps
    // its size.
    row->addWidget(w, i++ == stretchOf ? 1 : 0);
  }
  return box;
}

// The height a row list needs to show `rows` rows under its titles.
int ListHeightFor(const QTableView* list, int rows) {
  // The title height, plus the rows at the default row height, plus the frame on both sides; for
  // example, a 24-pixel title, 10 rows of 20 and a 1-pixel frame give 24 + 200 + 2 = 226.
  return list->horizontalHeader()->sizeHint().height() +
         rows * list->verticalHeader()->defaultSectionSize() + 2 * list->frameWidth();
}

}  // namespace

void TfrmItemLoad::CreateControls() {
  ToolBar = Named(new QToolBar(this), "ToolBar");
  ToolBar->setIconSize(QSize(16, 16));
  // Each tool button calls its click method, and the order of these calls is their order on the
  // bar.
  btnStart = AddToolButton(ToolBar, "btnStart", QStringLiteral("启动"), "start",
                           Bound(this, &TfrmItemLoad::btnStartClick));
  btnStop = AddToolButton(ToolBar, "btnStop", QStringLiteral("停止"), "stop",
                          Bound(this, &TfrmItemLoad::btnStopClick));
  ToolBar->addSeparator();
  BtnDelete = AddToolButton(ToolBar, "BtnDelete", QStringLiteral("删除"), "delete",
                            Bound(this, &TfrmItemLoad::BtnDeleteClick));
  btnChg = AddToolButton(ToolBar, "btnChg", QStringLiteral("修改"), "edit",
                         Bound(this, &TfrmItemLoad::btnChgClick));
  btnReLoad = AddToolButton(ToolBar, "btnReLoad", QStringLiteral("重新下载"), "reset",
                            Bound(this, &TfrmItemLoad::btnReLoadClick));
  btnReLoadErr = AddToolButton(ToolBar, "btnReLoadErr", QStringLiteral("错误重新下载"),
                               "reset-errors", Bound(this, &TfrmItemLoad::btnReLoadErrClick));
  btnReLoadErr->setToolTip(QStringLiteral("所有“下载错误”的任务重新等待执行"));
  ToolBar->addSeparator();
  btnNew = AddToolButton(ToolBar, "btnNew", QStringLiteral("新建"), "new",
                         Bound(this, &TfrmItemLoad::btnNewClick));
  btnSave = AddToolButton(ToolBar, "btnSave", QStringLiteral("保存"), "save",
                          Bound(this, &TfrmItemLoad::btnSaveClick));
  btnOpen = AddToolButton(ToolBar, "btnOpen", QStringLiteral("打开"), "open",
                          Bound(this, &TfrmItemLoad::btnOpenClick));
  btnNew->setToolTip(QStringLiteral("清空任务列表"));
  btnSave->setToolTip(QStringLiteral("把任务列表保存到文件"));
  btnOpen->setToolTip(QStringLiteral("从文件打开任务列表，加入列表中没有的任务"));
  // The expanding spacer pushes 仅显示错误 to the far end of the bar.
  auto* spacer = new QWidget(ToolBar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  ToolBar->addWidget(spacer);
  chkOnlyErr = Named(new QCheckBox(QStringLiteral("仅显示错误"), ToolBar), "chkOnlyErr");
  ToolBar->addWidget(chkOnlyErr);

  auto* groups = new QHBoxLayout;
  groups->setSpacing(6);
  // The input group takes the spare width; the option group gets only what it asks for.
  groups->addWidget(CreateInputGroup(), 1);
  groups->addWidget(CreateOptionGroup(), 0);

  pbLoad = Named(new QProgressBar(this), "pbLoad");
  pbLoad->setAccessibleName(QStringLiteral("下载进度"));
  // Starts at 0 of 1 so the empty bar is not shown as busy; UpdateProgress sets the real range
  // from the constructor on.
  pbLoad->setRange(0, 1);
  pbLoad->setValue(0);
  pbLoad->setFormat(QStringLiteral("%v / %m"));
  pbLoad->setFixedWidth(260);
  lblProgress = Named(new QLabel(this), "lblProgress");
  // Selectable, so the counts and pace can be copied.
  lblProgress->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* progress = new QHBoxLayout;
  progress->setContentsMargins(2, 0, 2, 0);
  progress->addWidget(pbLoad);
  progress->addWidget(lblProgress, 1);

  // Needs FTaskFilter, FTaskModel and FWorkerModel, which the constructor's initializer list has
  // already made; it also creates the SPThr added below.
  CreateLists();

  auto* top = new QVBoxLayout;
  top->setContentsMargins(6, 4, 6, 4);
  top->setSpacing(4);
  top->addLayout(groups);
  top->addLayout(progress);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar);
  layout->addLayout(top);
  // Only the list panel takes extra height.
  layout->addWidget(SPThr, 1);
  TWindowState::Remember(this, QStringLiteral("frmItemLoad"));
}

QWidget* TfrmItemLoad::CreateInputGroup() {
  rzgrpbxInp = Named(new QGroupBox(QStringLiteral("添加方式"), this), "rzgrpbxInp");
  edtUrl = Named(new QLineEdit(rzgrpbxInp), "edtUrl");
  edtUrl->setPlaceholderText(
      QStringLiteral("宝贝页面或含有宝贝链接的页面地址，http:// 或 https://"));
  btnUrl = Named(new QPushButton(QStringLiteral("添加"), rzgrpbxInp), "btnUrl");
  btnUrl->setAccessibleName(QStringLiteral("按搜索网址添加"));
  edtNick = Named(new QLineEdit(rzgrpbxInp), "edtNick");
  edtkeyword = Named(new QLineEdit(rzgrpbxInp), "edtkeyword");
  edtPbeg = Named(new QSpinBox(rzgrpbxInp), "edtPbeg");
  edtPend = Named(new QSpinBox(rzgrpbxInp), "edtPend");
  for (QSpinBox* page : {edtPbeg, edtPend}) {
    page->setRange(1, 99999);
    page->setButtonSymbols(QAbstractSpinBox::NoButtons);
    page->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  edtPbeg->setValue(1);
  // Defaults to pages 1 to 9999, so unless narrowed the shop read ends at its last page or at a
  // page without new items.
  edtPend->setValue(9999);
  btnNick = Named(new QPushButton(QStringLiteral("添加"), rzgrpbxInp), "btnNick");
  btnNick->setAccessibleName(QStringLiteral("按店铺帐号添加"));
  chkOnlyNew = Named(new QCheckBox(QStringLiteral("只下载新宝贝"), rzgrpbxInp), "chkOnlyNew");
  chkOnlyNew->setToolTip(QStringLiteral("店铺中已在宝贝库里的宝贝不再添加为任务"));
  connect(btnUrl, &QPushButton::clicked, this, &TfrmItemLoad::btnUrlClick);
  connect(btnNick, &QPushButton::clicked, this, &TfrmItemLoad::btnNickClick);
  // Enter in any of the three fields presses the matching 添加, so the same checks in btnUrlClick
  // and btnNickClick apply.
  connect(edtUrl, &QLineEdit::returnPressed, btnUrl, &QPushButton::click);
  connect(edtNick, &QLineEdit::returnPressed, btnNick, &QPushButton::click);
  connect(edtkeyword, &QLineEdit::returnPressed, btnNick, &QPushButton::click);

  // Room for a shop's name and a few search words; the page numbers take what 99999 needs.
  FitWidthToText(edtNick, QStringLiteral("简约生活馆旗舰店"));
  FitWidthToText(edtkeyword, QStringLiteral("夏季新款连衣裙"));
  // Sized to an item address; the field still stretches to fill its row.
  FitWidthToText(edtUrl, QStringLiteral("http://item.taobao.com/item.htm?id="));

  auto* urlRow = new QHBoxLayout;
  urlRow->setSpacing(4);
  urlRow->addWidget(Caption("搜索网址：", edtUrl, rzgrpbxInp));
  urlRow->addWidget(edtUrl, 1);
  urlRow->addWidget(btnUrl);
  // A narrow window wraps the shop's fields onto a second line.
  auto* shopRow = new TFlowLayout(nullptr, 8, 4);
  // The shop name and keyword boxes let their fields grow, while the page-range box keeps its
  // size.
  shopRow->AddWidget(Together(rzgrpbxInp, {Caption("店铺帐号：", edtNick, rzgrpbxInp), edtNick}, 1),
                     3);
  shopRow->AddWidget(
      Together(rzgrpbxInp, {Caption("查找关键字：", edtkeyword, rzgrpbxInp), edtkeyword}, 1), 3);
  shopRow->AddWidget(
      Together(rzgrpbxInp, {Caption("页码：从", edtPbeg, rzgrpbxInp), edtPbeg,
                            Caption("至：", edtPend, rzgrpbxInp), edtPend, chkOnlyNew, btnNick}));
  // Set after Caption, which had named these fields "页码从" and "至" (the colons removed); these
  // names replace them.
  edtPbeg->setAccessibleName(QStringLiteral("起始页码"));
  edtPend->setAccessibleName(QStringLiteral("结束页码"));
  auto* layout = new QVBoxLayout(rzgrpbxInp);
  layout->setContentsMargins(8, 4, 8, 6);
  layout->setSpacing(4);
  layout->addLayout(urlRow);
  layout->addLayout(shopRow);
  return rzgrpbxInp;
}

QWidget* TfrmItemLoad::CreateOptionGroup() {
  rzgrpbx2 = Named(new QGroupBox(QStringLiteral("下载选项"), this), "rzgrpbx2");
  // Starts with TodayTag's text, which SyncNewTaskOptions hands to the session once the
  // constructor runs it.
  edtItemTag = Named(new QLineEdit(QString::fromStdString(TDownloadSession::TodayTag()), rzgrpbx2),
                     "edtItemTag");
  edtThrCount = Named(new QSpinBox(rzgrpbx2), "edtThrCount");
  // From 1 to 5 workers, 2 by default; kMostWorkers must follow the top of this range.
  edtThrCount->setRange(1, 5);
  edtThrCount->setValue(2);
  // Its arrows beside the widest count.
  edtThrCount->setFixedWidth(qMax(56, edtThrCount->sizeHint().width()));
  chkLoadImgA = Named(new QCheckBox(QStringLiteral("下载宝贝图片"), rzgrpbx2), "chkLoadImgA");
  chkLoadImgB = Named(new QCheckBox(QStringLiteral("下载宝贝描述图片"), rzgrpbx2), "chkLoadImgB");
  chkLoadImgA->setChecked(true);
  chkLoadImgB->setChecked(true);
  // Each change to the tag or to a picture box updates the options of the tasks added afterwards.
  connect(edtItemTag, &QLineEdit::textChanged, this, &TfrmItemLoad::SyncNewTaskOptions);
  connect(chkLoadImgA, &QCheckBox::toggled, this, &TfrmItemLoad::SyncNewTaskOptions);
  connect(chkLoadImgB, &QCheckBox::toggled, this, &TfrmItemLoad::SyncNewTaskOptions);

  FitWidthToText(edtItemTag, QStringLiteral("20240520-ABC"));
  // Two lines at most: the options are few and short, so the group asks for the width they
  // need and the ways of adding take the rest.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(4);
  grid->addWidget(Caption("宝贝标识：", edtItemTag, rzgrpbx2), 0, 0);
  grid->addWidget(edtItemTag, 0, 1);
  grid->addItem(new QSpacerItem(8, 0, QSizePolicy::Fixed), 0, 2);
  grid->addWidget(Caption("启动线程数：", edtThrCount, rzgrpbx2), 0, 3);
  grid->addWidget(edtThrCount, 0, 4);
  auto* checkRow = new QHBoxLayout;
  checkRow->setSpacing(12);
  checkRow->addWidget(chkLoadImgA);
  checkRow->addWidget(chkLoadImgB);
  checkRow->addStretch(1);
  grid->addLayout(checkRow, 1, 0, 1, 5);
  // The tag column takes the spare width of the grid.
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(rzgrpbx2);
  layout->setContentsMargins(8, 4, 8, 6);
  layout->addLayout(grid);
  return rzgrpbx2;
}

void TfrmItemLoad::CreateLists() {
  SPThr = Named(new TSizePanel(this), "SPThr");

  lvLoadList = NewRowList("lvLoadList", SPThr);
  lvLoadList->setAccessibleName(QStringLiteral("下载任务"));
  FTaskFilter->setSourceModel(FTaskModel);
  lvLoadList->setModel(FTaskFilter);
  lvLoadList->setSortingEnabled(true);
  // Sorting goes through the filter, beginning with the identifier column in ascending order.
  lvLoadList->sortByColumn(TDownloadTaskModel::kNum_iid, Qt::AscendingOrder);
  QHeaderView* header = lvLoadList->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  // The identifier column is wider than the 100 pixels of old: eleven digits and a tick box.
  const int widths[] = {130, 0, 100, 80, 120, 120, 0};
  for (int c = 0; c < TDownloadTaskModel::kColumns; ++c) {
    if (widths[c] > 0) {
      lvLoadList->setColumnWidth(c, widths[c]);
    } else {
      header->setSectionResizeMode(c, QHeaderView::Stretch);
    }
  }
  lvLoadList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvLoadList, &QWidget::customContextMenuRequested, this, &TfrmItemLoad::ShowListMenu);

  auto* panel = new QWidget(SPThr);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  lvThrList = NewRowList("lvThrList", panel);
  lvThrList->setAccessibleName(QStringLiteral("下载线程"));
  lvThrList->setModel(FWorkerModel);
  lvThrList->setColumnWidth(TDownloadWorkerModel::kThrTag, 80);
  lvThrList->horizontalHeader()->setStretchLastSection(true);
  // Workers are only watched, so their rows cannot be selected.
  lvThrList->setSelectionMode(QAbstractItemView::NoSelection);
  panelLayout->addWidget(lvThrList);

  // The worker panel: as high as its rows at most, and the first to give way.
  const int workersHeight = ListHeightFor(lvThrList, kMostWorkers);
  // The panel is capped at the height of five worker rows, so it never grows past what a run can
  // fill.
  panel->setMaximumHeight(workersHeight);
  SPThr->addWidget(lvLoadList);
  SPThr->addWidget(panel);
  // The task list can never collapse, while the worker panel can be pushed shut.
  SPThr->setCollapsible(0, false);
  SPThr->setCollapsible(1, true);
  SPThr->setStretchFactor(0, 1);
  SPThr->setStretchFactor(1, 0);
  SPThr->SetFirstPaneKeeps(ListHeightFor(lvLoadList, kTaskRowsKept), workersHeight);
  // Starting sizes are the two heights passed above: ten task rows and five worker rows.
  SPThr->setSizes({ListHeightFor(lvLoadList, kTaskRowsKept), workersHeight});
}

void TfrmItemLoad::ShowListMenu(const QPoint& pos) {
  // No tick menu during a run, matching the tick boxes that ShowSt hides.
  if (!FStop) return;
  QMenu menu(this);
  menu.addAction(QStringLiteral("全选"), this, [this] { TickShownRows(true); });
  menu.addAction(QStringLiteral("清除"), this, [this] { TickShownRows(false); });
  // customContextMenuRequested on a table gives pos in its viewport's coordinates, so the viewport
  // maps it to the screen.
  menu.exec(lvLoadList->viewport()->mapToGlobal(pos));
}

}  // namespace vistrel
