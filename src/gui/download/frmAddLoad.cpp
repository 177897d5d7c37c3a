/*
 * A modal pick dialog that reads items from a shop's pages or from one page on a background call,
 * lists them in a sortable table with tick boxes, and emits the ticked ones. Each read shares a
 * TShopLoad between the window and the background call. The shop path posts each page's new items
 * back as it goes, while the page path fills the load and is shown at LoadEnded. FStop is true
 * whenever no read is running; closing and posting are refused during a read, and the window
 * deletes itself on close.
 */
#include "gui/download/frmAddLoad.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

#include "core/UserDialogs.h"
#include "gui/download/PickListModel.h"
#include "gui/widgets/CellTextSort.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/WindowState.h"

namespace vistrel {

namespace {
constexpr int kItemID = TPickListModel::kItemID;

// Runs `fn` with the pick window on the main thread later, unless the window is gone by then.
template <class F>
void PostTo(const QPointer<TfrmAddLoad>& window, F fn) {
  // Queued on the application object, and the QPointer is checked when the call runs, so a window
  // deleted in the meantime is skipped instead of called.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [window, fn = std::move(fn)] {
        if (window) fn(window.data());
      },
      Qt::QueuedConnection);
}
}  // namespace

TfrmAddLoad::TfrmAddLoad(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, QStringLiteral("添加下载宝贝"));
  // Deleted on close; the destructor then flags any running read to stop.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::ApplicationModal);

  FItems = new TPickListModel(this);
  // Sorting goes through a proxy, so view rows differ from model rows; Rows and btnPostClick map
  // back through it.
  FSorted = new TCellTextSortProxy(this);
  FSorted->setSourceModel(FItems);
  FSorted->setDynamicSortFilter(true);

  lvLoadList = NewRowList("lvLoadList", this);
  lvLoadList->setAccessibleName(QStringLiteral("找到的宝贝"));
  lvLoadList->setModel(FSorted);
  lvLoadList->horizontalHeader()->setStretchLastSection(true);
  lvLoadList->setColumnWidth(kItemID, 120);
  lvLoadList->setSortingEnabled(true);
  lvLoadList->sortByColumn(kItemID, Qt::AscendingOrder);

  btnStop = Named(new QPushButton(QStringLiteral("停止"), this), "btnStop");
  btnSelAll = Named(new QPushButton(QStringLiteral("全选"), this), "btnSelAll");
  btnCls = Named(new QPushButton(QStringLiteral("清除"), this), "btnCls");
  btnPost = Named(new QPushButton(QStringLiteral("确定"), this), "btnPost");
  btnExit = Named(new QPushButton(QStringLiteral("退出"), this), "btnExit");
  btnPost->setDefault(true);
  connect(btnStop, &QPushButton::clicked, this, &TfrmAddLoad::btnStopClick);
  connect(btnSelAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
  connect(btnCls, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
  connect(btnPost, &QPushButton::clicked, this, &TfrmAddLoad::btnPostClick);
  connect(btnExit, &QPushButton::clicked, this, &QWidget::close);

  rzstspnSum = Named(new QLabel(this), "rzstspnSum");
  rzstspnSt = Named(new QLabel(this), "rzstspnSt");
  rzstspnSum->setAccessibleName(QStringLiteral("宝贝数"));
  rzstspnSt->setAccessibleName(QStringLiteral("状态"));
  rzstspnSum->setFrameShape(QFrame::StyledPanel);
  rzstspnSt->setFrameShape(QFrame::StyledPanel);
  RzProgressStatus = Named(new QProgressBar(this), "RzProgressStatus");
  RzProgressStatus->setAccessibleName(QStringLiteral("读取进度"));
  RzProgressStatus->setRange(0, 0);  // pages have no known end: a busy bar
  RzProgressStatus->setFixedWidth(160);
  RzProgressStatus->setMaximumHeight(16);
  RzProgressStatus->setTextVisible(false);
  RzProgressStatus->hide();
  // Starts at 0 so the count label is never blank.
  SetItemSum(0);
  btnStop->hide();  // only while a shop is read
  btnStop->setEnabled(false);

  auto* status = new QHBoxLayout;
  status->setSpacing(4);
  status->addWidget(rzstspnSum);
  status->addWidget(rzstspnSt, 1);
  status->addWidget(RzProgressStatus);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSelAll);
  buttons->addWidget(btnCls);
  buttons->addStretch(1);
  buttons->addWidget(btnStop);
  buttons->addWidget(btnPost);
  buttons->addWidget(btnExit);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(lvLoadList, 1);
  layout->addLayout(buttons);
  layout->addLayout(status);
  setFixedSize(kWidth, kHeight);
  CenterOnScreen();
  // Every background read, of either kind, ends in LoadEnded.
  connect(&FCall, &TBackgroundCall::Finished, this, &TfrmAddLoad::LoadEnded);
  TWindowState::Remember(this, QStringLiteral("frmAddLoad"));
}

TfrmAddLoad::~TfrmAddLoad() {
  // A page loop still going ends after its page, on its own.
  if (FLoad) FLoad->Stop = true;
}

void TfrmAddLoad::CenterOnScreen() {
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfrmAddLoad::GetOfNickWeb(const TShopPages& pages) {
  // A second request while a read runs is ignored.
  if (FCall.Busy()) return;
  auto load = std::make_shared<TShopLoad>();
  // The background lambda holds its own share of the load, so the load outlives the window if the
  // window closes first.
  FLoad = load;
  // Shown at once: looking the shop up may take a while, and its 停止 is the only way out.
  show();
  ShowSt(true);
  rzstspnSt->setText(QStringLiteral("正在读取店铺信息..."));
  const QPointer<TfrmAddLoad> self(this);
  // The background code never touches the window directly; it captures self as a QPointer and
  // sends every update through PostTo.
  FCall.Start([self, load, pages] {
    TShopPagesWatch watch;
    watch.ShopFound = [self] { PostTo(self, [](TfrmAddLoad* w) { w->ShopFound(); }); };
    int shown = 0;
    // ItemsOfShop passes the whole list read so far, and shown counts the items already sent, so
    // each post carries only the new ones; e.g. after pages of 40 and 35 items, the second call
    // sends items 40 to 74.
    watch.PageRead = [self, &shown](int page, int, const tItemUrlList& all) {
      std::vector<tItemUrl> fresh(all.Items().begin() + shown, all.Items().end());
      shown = all.Count();
      PostTo(self, [page, fresh = std::move(fresh)](TfrmAddLoad* w) { w->PageShown(page, fresh); });
      return true;
    };
    watch.PageFailed = [self](int page, const std::string& url, const std::string& why) {
      PostTo(self, [page, url, why](TfrmAddLoad* w) { w->PageFailed(page, url, why); });
    };
    // The full list is not kept here: its rows already reached the window page by page through
    // PageRead.
    tItemUrlList items;
    load->Ok = TDownloadSession::ItemsOfShop(pages, items, &load->Stop, &load->Error, watch);
  });
}

void TfrmAddLoad::GetOfPage(const std::string& address) {
  if (FCall.Busy()) return;
  auto load = std::make_shared<TShopLoad>();
  load->Address = address;
  FLoad = load;
  show();
  ShowSt(true);
  rzstspnSt->setText(QStringLiteral("正在读取网页 %1 ...").arg(QString::fromStdString(address)));
  FCall.Start([load] {
    load->Found = TDownloadSession::ItemsOfPage(load->Address, load->Items, &load->Error,
                                                &load->Stop);
    // A negative count means the read failed.
    load->Ok = load->Found >= 0;
  });
}

void TfrmAddLoad::PageFailed(int page, const std::string& url, const std::string& why) {
  // Only the latest failure is kept; LoadEnded decides whether it closes the window or only shows
  // in the status bar.
  FPageFailure = "店铺第" + std::to_string(page) + "页（" + url + "）读取失败：" + why;
}

void TfrmAddLoad::ShopFound() {
  // Once a stop has been asked, the status keeps its stopping text instead of page progress.
  if (!FStop) rzstspnSt->setText(QStringLiteral("正在读取第1页..."));
}

void TfrmAddLoad::PageShown(int page, const std::vector<tItemUrl>& items) {
  AddRows(items);
  // The text names the next page to be read.
  if (!FStop) rzstspnSt->setText(QStringLiteral("正在读取第%1页...").arg(page + 1));
}

void TfrmAddLoad::LoadEnded() {
  ShowSt(false);
  // A non-empty Address marks a single-page read, which has its own endings.
  if (FLoad && !FLoad->Address.empty()) {
    PageLoadEnded(*FLoad);
  } else if (!FLoad || !FLoad->Ok) {
    ShowMeg(1, FLoad ? FLoad->Error : std::string("读取店铺信息失败！"));
    close();
  } else if (FItems->rowCount() == 0 && !FPageFailure.empty()) {
    // Nothing to pick: the reason is all there is to show.
    ShowMeg(1, FPageFailure);
    close();
  } else {
    // A successful read ticks every row by default.
    SetAllChecked(true);
    // What was found before the page that failed stays to be picked.
    if (!FPageFailure.empty()) rzstspnSt->setText(QString::fromStdString(FPageFailure));
  }
  // Emitted on every ending, after any close.
  Q_EMIT LoadingEnded();
}

void TfrmAddLoad::PageLoadEnded(TShopLoad& load) {
  // A stopped page read closes without a message, before Ok is checked.
  if (load.Stop) {
    close();
  } else if (!load.Ok) {
    ShowMeg(1, "读取网页失败：" + load.Address + "\n" + load.Error);
    close();
  } else if (load.Items.Count() == 0) {
    ShowMeg(1, "未搜索到宝贝连接！");
    close();
  } else {
    // The page's items arrive only now, in one insertion.
    AddRows(load.Items.Items());
    SetAllChecked(true);
  }
}

// Shows a list already in hand, with no background read.
void TfrmAddLoad::ShowItems(const tItemUrlList& items) {
  show();
  AddRows(items.Items());
  ShowSt(false);
  SetAllChecked(true);
}

void TfrmAddLoad::AddRows(const std::vector<tItemUrl>& items) {
  FItems->Append(items);
  SetItemSum(FItems->rowCount());
}

void TfrmAddLoad::SetItemSum(int count) {
  rzstspnSum->setText(QString::asprintf(" 共%d条 ", count));
}

void TfrmAddLoad::ShowSt(bool loading) {
  // While reading, only the stop button stays enabled, and FStop follows !loading, so closing is
  // refused until the read ends.
  for (QPushButton* b : {btnSelAll, btnCls, btnPost, btnExit}) b->setEnabled(!loading);
  btnStop->setVisible(loading);
  btnStop->setEnabled(loading);
  RzProgressStatus->setVisible(loading);
  FStop = !loading;
  if (!loading) rzstspnSt->clear();
}

void TfrmAddLoad::SetAllChecked(bool checked) { FItems->SetAllChecked(checked); }

// Rows come out in the view's sorted order, each mapped back through the proxy to its model row.
std::vector<std::pair<std::string, bool>> TfrmAddLoad::Rows() const {
  std::vector<std::pair<std::string, bool>> rows;
  rows.reserve(FSorted->rowCount());
  for (int row = 0; row < FSorted->rowCount(); ++row) {
    const int source = FSorted->mapToSource(FSorted->index(row, kItemID)).row();
    rows.emplace_back(FItems->Item(source).ItemID, FItems->Checked(source));
  }
  return rows;
}

void TfrmAddLoad::btnStopClick() {
  if (FStop || !FCall.Busy()) return;  // nothing read, or a second click
  FStop = true;
  // The background read sees the flag through the shared load; disabling the button makes the
  // request go out once.
  if (FLoad) FLoad->Stop = true;
  btnStop->setEnabled(false);
  rzstspnSt->setText(QStringLiteral("正在停止..."));
}

void TfrmAddLoad::btnPostClick() {
  // Posting is ignored while a read runs.
  if (FCall.Busy()) return;
  tItemUrlList picked;
  // Ticked items are collected in the view's sorted order, not in the order they were found.
  for (int row = 0; row < FSorted->rowCount(); ++row) {
    const int source = FSorted->mapToSource(FSorted->index(row, kItemID)).row();
    if (FItems->Checked(source)) picked.MyAdd(FItems->Item(source));
  }
  Q_EMIT ItemsPicked(picked);
  close();
}

void TfrmAddLoad::closeEvent(QCloseEvent* event) {
  // FStop is false only while a read runs and no stop has been asked, so closing then is refused
  // with a message.
  if (!FStop) {
    ShowMeg(1, "请先停止下载！");
    event->ignore();
    return;
  }
  event->accept();
  // Closed is emitted only when the close goes through.
  Q_EMIT Closed();
}

// Escape reaches closeEvent through close(), so it is refused during a read in the same way.
void TfrmAddLoad::reject() { close(); }

}  // namespace vistrel
