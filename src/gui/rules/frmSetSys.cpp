// TfrmSetSys: its layout. The rule set's way in and out of the controls is in frmSetSysData.cpp.
#include "gui/rules/frmSetSys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <limits>

#include "gui/widgets/Appearance.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/WindowState.h"

namespace vistrel {

namespace {
// The left margin in pixels that sets a sub-choice row under the check box it belongs to.
constexpr int kIndent = 22;
// The largest amount the rule file reads back: 922337203685469.9999, rounded up.
constexpr double kLargestAmount = 922337203685470.0;

// The caption is read as UTF-8 so the Chinese literals survive, and the name becomes the object
// name. Radio does the same for radio buttons.
QCheckBox* Check(const char* name, const char* caption, QWidget* parent) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

QRadioButton* Radio(const char* name, const char* caption, QWidget* parent) {
  auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
  r->setObjectName(QString::fromLatin1(name));
  return r;
}
}  // namespace

// Steps run in this order: read the rule file, build the four tabs and the buttons, wire the
// enabling, then FillData. Because the wiring comes first, a check box that FillData changes emits
// toggled into UpdateEnabled.
TfrmSetSys::TfrmSetSys(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, QStringLiteral("参数设置"));

  // FormCreate: the window's own rule set, read from the home folder's Filer.dat.
  FFilerDescCls = std::make_unique<TFilerDescCls>();
  std::string broken;
  // ReadData leaves a non-empty reason in `broken` when Filer.dat cannot be read.
  FFilerDescCls->ReadData(TFilerDescCls::FilerFile(), &broken);
  lblBroken = Named(new QLabel(this), "lblBroken");
  lblBroken->setWordWrap(true);
  lblBroken->setTextFormat(Qt::PlainText);
  lblBroken->setStyleSheet(QStringLiteral("color: #b00020;"));
  // The text is always built but is shown only when there is a reason. For example, a reason R
  // reads as R followed by the note about defaults and the ".broken-日期" copy.
  lblBroken->setText(QString::fromStdString(broken + "。下面是默认设置；保存时会先把原文件另存为 " +
                                            TFilerDescCls::kFileName +
                                            ".broken-日期，再写入新的设置。"));
  lblBroken->setVisible(!broken.empty());

  pcSetSys = Named(new QTabWidget(this), "pcSetSys");
  CreateExportTab();
  CreateReplaceATab();
  CreateReplaceBTab();
  CreateReplaceCTab();

  btnS = Named(new QPushButton(QStringLiteral("保存(&S)"), this), "btnS");
  btnC = Named(new QPushButton(QStringLiteral("退出(&C)"), this), "btnC");
  connect(btnS, &QPushButton::clicked, this, &TfrmSetSys::btnSClick);
  connect(btnC, &QPushButton::clicked, this, &TfrmSetSys::btnCClick);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(lblBroken);
  layout->addWidget(pcSetSys, 1);
  layout->addLayout(ButtonRow({btnS, btnC}));

  // Only these four boxes and the two rule groups drive UpdateEnabled.
  for (QCheckBox* box : {chkDelWangWang, chkOnlyExpTbPic, chkAutoZipPic, chkDelItemLink})
    connect(box, &QCheckBox::toggled, this, &TfrmSetSys::UpdateEnabled);
  connect(chkRegExListCheckBox, &QGroupBox::toggled, this, &TfrmSetSys::UpdateEnabled);
  connect(chkRegExTitleKeyCheckBox, &QGroupBox::toggled, this, &TfrmSetSys::UpdateEnabled);

  setFixedSize(600, 480);
  FillData();
  TWindowState::Remember(this, QStringLiteral("frmSetSys"));
}

TfrmSetSys::~TfrmSetSys() = default;

// The link-keeping radio pair sits indented directly under chkDelItemLink, between the seventh and
// eighth check boxes, because it refines that box.
void TfrmSetSys::CreateExportTab() {
  tsExport = Named(new QWidget, "tsExport");
  chkLoadItemImg = Check("chkLoadItemImg", "导出宝贝图片", tsExport);
  chkLoadPropImg = Check("chkLoadPropImg", "导出宝贝款式图片", tsExport);
  chkLoadDecsImag = Check("chkLoadDecsImag", "导出宝贝详情图片", tsExport);
  chkMapFiler = Check("chkMapFiler", "自动清理淘宝描述导航", tsExport);
  chkFuwuServerFiler = Check("chkFuwuServerFiler", "自动清理淘宝卖家服务代码", tsExport);
  chkDelNoFindImg = Check("chkDelNoFindImg", "自动清理不存在图片的连接代码", tsExport);
  chkDelItemLink = Check("chkDelItemLink", "自动清理删除站内宝贝连接代码", tsExport);
  rbDelItemLink = Radio("rbDelItemLink", "不保留连接文件及图片", tsExport);
  rbDelItemLinkOnly = Radio("rbDelItemLinkOnly", "保留连接文件及图片", tsExport);
  chkOnlyExpTbPic = Check("chkOnlyExpTbPic", "仅导出淘宝图片空间的图片", tsExport);
  chkAutoZipPic = Check("chkAutoZipPic", "自动压缩大于2M的宝贝描述图片", tsExport);
  chkDelWangWang = Check("chkDelWangWang", "自动清理淘宝旺旺代码", tsExport);

  auto* choice = new QHBoxLayout;
  choice->setContentsMargins(kIndent, 0, 0, 0);
  choice->setSpacing(24);
  choice->addWidget(rbDelItemLink);
  choice->addWidget(rbDelItemLinkOnly);
  choice->addStretch(1);

  auto* l = new QVBoxLayout(tsExport);
  l->setContentsMargins(18, 14, 18, 14);
  l->setSpacing(9);
  for (QCheckBox* c : {chkLoadItemImg, chkLoadPropImg, chkLoadDecsImag, chkMapFiler,
                       chkFuwuServerFiler, chkDelNoFindImg, chkDelItemLink})
    l->addWidget(c);
  l->addLayout(choice);
  for (QCheckBox* c : {chkOnlyExpTbPic, chkAutoZipPic, chkDelWangWang}) l->addWidget(c);
  l->addStretch(1);
  pcSetSys->addTab(tsExport, QStringLiteral("导出文件设置"));
}

// Returns a checkable group that holds a toolbar with add, delete and edit actions above a
// two-column rule list. The toolbar, list and actions go back through the reference parameters so
// each tab stores them in its own members. The group has no parent until the caller lays it out,
// and unchecking it disables everything inside.
QGroupBox* TfrmSetSys::CreateRuleGroup(const QString& caption, QToolBar*& toolbar,
                                       QTreeWidget*& list, QAction*& add, QAction*& remove,
                                       QAction*& change) {
  auto* group = new QGroupBox(caption);
  group->setCheckable(true);
  toolbar = new QToolBar(group);
  toolbar->setIconSize(QSize(16, 16));
  toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  add = toolbar->addAction(ResourceIcon("add"), QStringLiteral("增加"));
  remove = toolbar->addAction(ResourceIcon("delete"), QStringLiteral("删除"));
  change = toolbar->addAction(ResourceIcon("edit"), QStringLiteral("修改"));
  list = new QTreeWidget(group);
  list->setColumnCount(2);
  list->setHeaderLabels({QStringLiteral("原内容"), QStringLiteral("替换内容")});
  // The pattern column starts 100 px wide, and the replacement column takes the rest.
  list->header()->resizeSection(0, 100);
  list->header()->setStretchLastSection(true);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAlternatingRowColors(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* l = new QVBoxLayout(group);
  l->setContentsMargins(8, 4, 8, 8);
  l->setSpacing(4);
  l->addWidget(toolbar);
  l->addWidget(list, 1);
  return group;
}

void TfrmSetSys::CreateReplaceATab() {
  tsReplaceA = Named(new QWidget, "tsReplaceA");
  chkChgWangWang = Check("chkChgWangWang", "自动替换客服旺旺号：", tsReplaceA);
  edtNick = Named(new QLineEdit(tsReplaceA), "edtNick");
  // Tab A's list uses btnIns, btnDel and btnEdit; a double click on a row edits it as btnEdit
  // does.
  chkRegExListCheckBox = CreateRuleGroup(QStringLiteral("自动替换字符串："), tlbRegExList,
                                         lvRegExList, btnIns, btnDel, btnEdit);
  chkRegExListCheckBox->setObjectName(QStringLiteral("chkRegExListCheckBox"));
  tlbRegExList->setObjectName(QStringLiteral("tlbRegExList"));
  lvRegExList->setObjectName(QStringLiteral("lvRegExList"));
  connect(btnIns, &QAction::triggered, this, &TfrmSetSys::btnInsClick);
  connect(btnDel, &QAction::triggered, this, &TfrmSetSys::btnDelClick);
  connect(btnEdit, &QAction::triggered, this, &TfrmSetSys::btnEditClick);
  connect(lvRegExList, &QTreeWidget::itemDoubleClicked, this, &TfrmSetSys::btnEditClick);

  auto* nick = new QHBoxLayout;
  nick->addWidget(chkChgWangWang);
  nick->addWidget(edtNick, 1);
  auto* l = new QVBoxLayout(tsReplaceA);
  l->setContentsMargins(14, 14, 14, 12);
  l->setSpacing(10);
  l->addLayout(nick);
  l->addWidget(chkRegExListCheckBox, 1);
  pcSetSys->addTab(tsReplaceA, QStringLiteral("自动替换设置A"));
}

void TfrmSetSys::CreateReplaceBTab() {
  tsReplaceB = Named(new QWidget, "tsReplaceB");
  chkAdjustPrice = Check("chkAdjustPrice", "自动调整宝贝价格：", tsReplaceB);
  rbAdjustPriceCount = Radio("rbAdjustPriceCount", "调整额度：", tsReplaceB);
  rbAdjustPriceRate = Radio("rbAdjustPriceRate", "调整比率：", tsReplaceB);
  // Four decimals and the whole range: the fields hold whatever the rule file can.
  edtAdjustPriceCount = Named(new QDoubleSpinBox(tsReplaceB), "edtAdjustPriceCount");
  edtAdjustPriceCount->setDecimals(4);
  edtAdjustPriceCount->setRange(-kLargestAmount, kLargestAmount);
  edtAdjustPriceCount->setSuffix(QStringLiteral(" 元"));
  edtAdjustPriceRate = Named(new QDoubleSpinBox(tsReplaceB), "edtAdjustPriceRate");
  edtAdjustPriceRate->setDecimals(4);
  edtAdjustPriceRate->setRange(-kLargestAmount, kLargestAmount);
  edtAdjustPriceRate->setSuffix(QStringLiteral(" %"));
  // The same formula hint is shown on each radio button and on its field. By the count hint, a
  // price of 100 with an amount of 5 becomes 105.
  const QString countHint = QStringLiteral("新价格＝原价格+调整额度");
  const QString rateHint = QStringLiteral("新价格＝原价格*（1+调整比率）");
  for (QWidget* w :
       {static_cast<QWidget*>(rbAdjustPriceCount), static_cast<QWidget*>(edtAdjustPriceCount)})
    w->setToolTip(countHint);
  for (QWidget* w :
       {static_cast<QWidget*>(rbAdjustPriceRate), static_cast<QWidget*>(edtAdjustPriceRate)})
    w->setToolTip(rateHint);
  chkChgCount = Check("chkChgCount", "自动修改宝贝数量：", tsReplaceB);
  edtChgCount = Named(new QSpinBox(tsReplaceB), "edtChgCount");
  // The full int range, negatives included.
  edtChgCount->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  chkBeginTitleAdd = Check("chkBeginTitleAdd", "自动在宝贝标题前添加字符：", tsReplaceB);
  edtBeginTitleAdd = Named(new QLineEdit(tsReplaceB), "edtBeginTitleAdd");
  chkEndTitleAdd = Check("chkEndTitleAdd", "自动宝贝标题后添加字符：", tsReplaceB);
  edtEndTitleAdd = Named(new QLineEdit(tsReplaceB), "edtEndTitleAdd");
  // Tab B's list uses btn1, btn2 and btn3 as add, delete and edit, in that order; a double click
  // edits through btn3Click.
  chkRegExTitleKeyCheckBox = CreateRuleGroup(QStringLiteral("自动替换宝贝标题中的包含字符："),
                                             tlbRegExTitleKey, lvRegExTitleKey, btn1, btn2, btn3);
  chkRegExTitleKeyCheckBox->setObjectName(QStringLiteral("chkRegExTitleKeyCheckBox"));
  tlbRegExTitleKey->setObjectName(QStringLiteral("tlbRegExTitleKey"));
  lvRegExTitleKey->setObjectName(QStringLiteral("lvRegExTitleKey"));
  connect(btn1, &QAction::triggered, this, &TfrmSetSys::btn1Click);
  connect(btn2, &QAction::triggered, this, &TfrmSetSys::btn2Click);
  connect(btn3, &QAction::triggered, this, &TfrmSetSys::btn3Click);
  connect(lvRegExTitleKey, &QTreeWidget::itemDoubleClicked, this, &TfrmSetSys::btn3Click);

  // Column 0 holds the check boxes, 1 the editors and 2 the stretch. The title fields span columns
  // 1 and 2 so they grow with the window.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(7);
  grid->addWidget(chkAdjustPrice, 0, 0, 1, 3);
  auto* price = new QGridLayout;
  price->setContentsMargins(kIndent, 0, 0, 0);
  price->setHorizontalSpacing(8);
  price->addWidget(rbAdjustPriceCount, 0, 0);
  price->addWidget(edtAdjustPriceCount, 0, 1);
  price->addWidget(rbAdjustPriceRate, 0, 2);
  price->addWidget(edtAdjustPriceRate, 0, 3);
  // The two amount fields share the row's spare width equally.
  price->setColumnStretch(1, 1);
  price->setColumnStretch(3, 1);
  grid->addLayout(price, 1, 0, 1, 3);
  grid->addWidget(chkChgCount, 2, 0);
  grid->addWidget(edtChgCount, 2, 1);
  grid->addWidget(chkBeginTitleAdd, 3, 0);
  grid->addWidget(edtBeginTitleAdd, 3, 1, 1, 2);
  grid->addWidget(chkEndTitleAdd, 4, 0);
  grid->addWidget(edtEndTitleAdd, 4, 1, 1, 2);
  grid->setColumnStretch(2, 1);

  auto* l = new QVBoxLayout(tsReplaceB);
  l->setContentsMargins(14, 12, 14, 12);
  l->setSpacing(10);
  l->addLayout(grid);
  l->addWidget(chkRegExTitleKeyCheckBox, 1);
  pcSetSys->addTab(tsReplaceB, QStringLiteral("自动替换设置B"));
}

// Two check-box-and-text pairs with equal stretch, so the before and after description boxes split
// the height evenly.
void TfrmSetSys::CreateReplaceCTab() {
  tsReplaceC = Named(new QWidget, "tsReplaceC");
  chkBeginAddDesc = Check("chkBeginAddDesc", "自动在宝贝描述前添加内容：", tsReplaceC);
  memBeginAddDesc = Named(new QPlainTextEdit(tsReplaceC), "memBeginAddDesc");
  chkEndAddDesc = Check("chkEndAddDesc", "自动在宝贝描述后添加内容：", tsReplaceC);
  memEndAddDesc = Named(new QPlainTextEdit(tsReplaceC), "memEndAddDesc");
  auto* l = new QVBoxLayout(tsReplaceC);
  l->setContentsMargins(14, 12, 14, 12);
  l->setSpacing(6);
  l->addWidget(chkBeginAddDesc);
  l->addWidget(memBeginAddDesc, 1);
  l->addSpacing(6);
  l->addWidget(chkEndAddDesc);
  l->addWidget(memEndAddDesc, 1);
  pcSetSys->addTab(tsReplaceC, QStringLiteral("自动替换设置C"));
}

}  // namespace vistrel
