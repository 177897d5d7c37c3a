// The work area's tabs and the program's close of TfrmMain.
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTabBar>

#include "core/MyComm.h"
#include "core/UserDialogs.h"
#include "gui/items/frmItemEdit.h"
#include "gui/main/GetSysSetThr.h"
#include "gui/main/TabSheet.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/main/frmMain.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/WorkWindow.h"

namespace vistrel {

namespace {
// FormClose passes this to WaitForStartUpThread, so closing waits at most 5000 ms, or five
// seconds, for start-up work.
constexpr int kCloseWaitMs = 5000;
}  // namespace

// Returns null when the page at `index` is not a TTabSheet. QTabWidget::widget also gives null for
// an index out of range.
TTabSheet* TfrmMain::Sheet(int index) const {
  return qobject_cast<TTabSheet*>(PCMain->widget(index));
}

// Returns the first sheet in tab order whose form's title equals `caption`, or null if none does.
TTabSheet* TfrmMain::FindTabByCaption(const QString& caption) const {
  for (int i = 0; i < PCMain->count(); ++i) {
    TTabSheet* sheet = Sheet(i);
    // The window's caption counts: a browser's tab text follows its page.
    if (sheet && sheet->Form() && sheet->Form()->windowTitle() == caption) return sheet;
  }
  return nullptr;
}

TTabSheet* TfrmMain::FindTabByForm(const QWidget* form) const {
  if (!form) return nullptr;
  for (int i = 0; i < PCMain->count(); ++i) {
    TTabSheet* sheet = Sheet(i);
    if (sheet && sheet->Form() == form) return sheet;
  }
  return nullptr;
}

// Brings an existing tab for `form` to the front. Otherwise it adds one and sizes the form to the
// sheet; FitActiveForm works on the new tab only because AddFormTab has just made it current.
void TfrmMain::ShowFormTab(QWidget* form) {
  if (TTabSheet* sheet = FindTabByForm(form)) {
    PCMain->setCurrentWidget(sheet);
  } else {
    AddFormTab(form);
    FitActiveForm();
  }
}

// The icon comes from MainImage with the window's Tag, or 0 for a form that is not a TWorkWindow.
// Every connection uses `sheet` as its context, so they all end when the sheet is deleted.
void TfrmMain::AddFormTab(QWidget* form) {
  auto* sheet = new TTabSheet(form, this);
  auto* work = qobject_cast<TWorkWindow*>(form);
  int index = PCMain->addTab(sheet, MainImage(work ? work->Tag() : 0), form->windowTitle());
  if (work) {
    connect(work, &TWorkWindow::TabTextChanged, sheet, [this, sheet](const QString& text) {
      const int i = PCMain->indexOf(sheet);
      if (i >= 0 && PCMain->tabText(i) != text) PCMain->setTabText(i, text);
    });
    connect(work, &TWorkWindow::TabHintChanged, sheet, [this, sheet](const QString& hint) {
      const int i = PCMain->indexOf(sheet);
      if (i >= 0) PCMain->setTabToolTip(i, hint);
    });
  }
  // A window that ends by itself takes its tab with it.
  connect(form, &QObject::destroyed, sheet, [this, sheet] {
    // The index is looked up at call time because tabs before this one may have closed since it
    // was added. deleteLater frees the sheet after this handler returns rather than inside it.
    int i = PCMain->indexOf(sheet);
    if (i >= 0) PCMain->removeTab(i);
    sheet->deleteLater();
    HideWhenEmpty();
  });
  PCMain->show();
  PCMain->setCurrentIndex(index);
  form->show();
  // Called after setCurrentIndex so the new tab is the one that keeps its close button.
  ShowOnlyActiveCloseButton();
}

void TfrmMain::FitActiveForm() {
  TTabSheet* sheet = qobject_cast<TTabSheet*>(PCMain->currentWidget());
  if (!sheet || !sheet->Form()) return;
  sheet->Form()->setGeometry(0, 0, sheet->width(), sheet->height());
  sheet->Form()->update();
}

// A form that is not a TWorkWindow always answers false.
bool TfrmMain::FormCanClose(QWidget* form) {
  auto* work = qobject_cast<TWorkWindow*>(form);
  return work && work->MyCloseQuery();
}

// Both sides are checked because the close button may sit on either side, depending on the style.
void TfrmMain::ShowOnlyActiveCloseButton() {
  QTabBar* bar = PCMain->tabBar();
  for (int i = 0; i < bar->count(); ++i) {
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget* b = bar->tabButton(i, side)) b->setVisible(i == bar->currentIndex());
  }
}

void TfrmMain::HideWhenEmpty() {
  if (PCMain->count() == 0) PCMain->hide();
}

void TfrmMain::PCMainClose() {
  TTabSheet* sheet = qobject_cast<TTabSheet*>(PCMain->currentWidget());
  if (!sheet) return;
  if (QWidget* form = sheet->Form()) {
    if (!FormCanClose(form)) return;
    form->close();
  }
  // Deleting the page also removes its tab from PCMain.
  delete sheet;
  HideWhenEmpty();
}

// tabAt gives -1 when the click misses every tab. After a close, and also after a refusal, the
// first tab becomes current.
void TfrmMain::PCMainDoubleClick(int index) {
  TTabSheet* sheet = index >= 0 ? Sheet(index) : nullptr;
  if (!sheet || !sheet->Form()) return;
  if (FormCanClose(sheet->Form())) {
    sheet->Form()->close();
    delete sheet;
    PCMain->update();
  }
  if (PCMain->count() > 0)
    PCMain->setCurrentIndex(0);
  else
    PCMain->hide();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PCMain->tabBar() && event->type() == QEvent::MouseButtonDblClick) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // Only left double clicks on the tab bar are consumed; every other event goes on to
      // QMainWindow.
      PCMainDoubleClick(PCMain->tabBar()->tabAt(mouse->position().toPoint()));
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Returns 0 when a tab with this caption is brought forward, in which case `desc` is not loaded.
// It returns -1 when there is no editor maker or the maker gives null, and 1 when a new editor is
// opened.
int TfrmMain::OpenItemEdit(const QString& num_iid, const QString& desc) {
  QString caption = QStringLiteral("宝贝描述-") + num_iid;
  if (TTabSheet* sheet = FindTabByCaption(caption)) {
    PCMain->setCurrentWidget(sheet);
    return 0;
  }
  if (!WorkWindowMakers().ItemEdit) return -1;
  TfrmItemEdit* edit = WorkWindowMakers().ItemEdit(num_iid);
  if (!edit) return -1;
  // The title is set before ShowFormTab, so the new tab shows it and a later call with the same
  // `num_iid` finds this tab by caption.
  edit->setWindowTitle(caption);
  ShowFormTab(edit);
  edit->LoadDesc(desc);
  return 1;
}

bool TfrmMain::FormCloseQuery() {
  // The compaction's thread must not outlive the program; it ends by itself.
  if (FCompactCall->Busy()) {
    ShowMeg(1, "正在压缩数据库，请稍后再退出！");
    return false;
  }
  bool canClose = AskMeg("是否确定退出系统？");
  // Tabs close front to back; a window that refuses keeps itself, the tabs after it and the
  // whole program.
  while (canClose && PCMain->count() > 0) {
    TTabSheet* sheet = Sheet(0);
    if (sheet && sheet->Form()) {
      canClose = FormCanClose(sheet->Form());
      if (!canClose) break;
    }
    // Deleting the front page moves the next one to index 0. A sheet without a form is dropped
    // without asking.
    delete PCMain->widget(0);
  }
  // The exit flags are raised only once every tab has closed.
  if (canClose && MyComm) {
    MyComm->SetbIsExit(true);
    TGetSysSetThr::ExitRaised();
  }
  return canClose;
}

void TfrmMain::FormClose() { WaitForStartUpThread(kCloseWaitMs); }

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Qt itself refuses a second close while this one asks or waits.
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

}  // namespace vistrel
