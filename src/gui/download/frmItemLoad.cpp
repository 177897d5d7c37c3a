/*
 * Runs the "宝贝下载" window. Buttons and other windows change the task list only through FSession,
 * and each checks FStop first, so the list stays fixed while workers run. A run starts through
 * FLife, which calls back into the session. It ends when the adapter's Finished reaches Finished
 * and FLife.RunEnded, and FLife's third callback passes the idle state to ShowSt. Pages and shops
 * are read by a pick window from OpenPickWindow, which keeps this window disabled until its Closed
 * signal clears FAddLoad. Progress reports are merged by a single-shot timer into UpdateProgress,
 * which a one-second clock also refreshes during a run.
 */
#include "gui/download/frmItemLoad.h"

#include <QCloseEvent>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/CommonFuncs.h"
#include "core/MyComm.h"
#include "core/UserDialogs.h"
#include "download/TaskListFile.h"
#include "gui/download/DownloadTaskFilter.h"
#include "gui/download/DownloadTaskModel.h"
#include "gui/download/DownloadWorkerModel.h"
#include "gui/download/frmAddLoad.h"
#include "gui/download/frmChgDownParam.h"
#include "gui/widgets/Duration.h"
#include "gui/widgets/FileDialogs.h"
#include "gui/widgets/Workbench.h"
#include "web/ItemWeb.h"

namespace vistrel {

namespace {
// The longest time, in milliseconds, that a progress report waits before the bar and label show
// it.
constexpr int kProgressMs = 200;
constexpr const char* kCaption = "宝贝下载";

std::string Std(const QString& s) { return s.toStdString(); }

// The chooser ChooseTaskFile starts with; only saving gets a json default suffix and the proposed
// name "下载任务.json".
QString DefaultChooseTaskFile(QWidget* parent, bool forSave) {
  TFileRequest request;
  request.Kind = TFileKind::TaskList;
  request.ForSave = forSave;
  request.Caption = forSave ? QStringLiteral("保存任务列表") : QStringLiteral("打开任务列表");
  request.Filter = QStringLiteral("任务列表 (*.json);;所有文件 (*)");
  if (forSave) {
    request.DefaultSuffix = QStringLiteral("json");
    request.Selected = QStringLiteral("下载任务.json");
  }
  return ChooseFile(parent, request);
}

}  // namespace

TfrmItemLoad::TfrmItemLoad(QWidget* parent)
    : TWorkWindow(parent),
      FTaskModel(new TDownloadTaskModel(&FAdapter, this)),
      FTaskFilter(new TDownloadTaskFilter(this)),
      FWorkerModel(new TDownloadWorkerModel(&FAdapter, this)),
      FLife([this] { return FSession.Running(); }, [this] { FSession.Stop(); },
            [this](bool idle) {
              // ShowSt must run first: UpdateProgress reads the FStop it sets to decide whether
              // the rate moves on and the time left is shown.
              ShowSt(idle);
              UpdateProgress();
            }) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setAttribute(Qt::WA_DeleteOnClose);
  SetTag(9);
  ChooseTaskFile = [this](bool forSave) { return DefaultChooseTaskFile(this, forSave); };
  CreateControls();
  connect(chkOnlyErr, &QCheckBox::toggled, FTaskFilter, &TDownloadTaskFilter::SetOnlyErrors);
  connect(&FAdapter, &TDownloadSessionAdapter::ProgressChanged, this,
          &TfrmItemLoad::ProgressChanged);
  connect(&FAdapter, &TDownloadSessionAdapter::Finished, this, &TfrmItemLoad::Finished);
  connect(&FLife, &TRunWindowLife::Finished, this, &TfrmItemLoad::RunFinished);

  // Single-shot, and ProgressChanged starts it only when it is not running, so any burst of
  // reports gives at most one refresh per interval.
  FProgressTimer.setSingleShot(true);
  FProgressTimer.setInterval(kProgressMs);
  connect(&FProgressTimer, &QTimer::timeout, this, &TfrmItemLoad::UpdateProgress);
  // The time left moves on between the tasks' ends too.
  FClock.setInterval(1000);
  connect(&FClock, &QTimer::timeout, this, &TfrmItemLoad::UpdateProgress);

  // Hands the defaults just put into 下载选项 to the session, so tasks added before any option is
  // touched take them; after this, the signals connected in CreateOptionGroup keep the two in
  // step.
  SyncNewTaskOptions();
  // Starts idle: the editing controls are enabled, 停止 is disabled and the tick boxes are shown.
  ShowSt(true);
  UpdateProgress();
}

TfrmItemLoad::TfrmItemLoad(IWorkbench& shell, QWidget* parent) : TfrmItemLoad(parent) {
  FShell = &shell;
}

TfrmItemLoad::~TfrmItemLoad() {
  // The workers report to the window until they end, so it waits for them while whole.
  delete FAddLoad;
  FLife.StopAndWait();
  // Detaches the session from the adapter's observer before the members are destroyed; FSession is
  // declared last, so it goes first.
  FSession.SetObserver(nullptr);
}

// --- What other windows call ------------------------------------------------------------------

tItemCls& TfrmItemLoad::AddItem(const QString& Num_iid, const QString& title) {
  return FSession.AddItem(Std(Num_iid), Std(title));
}

tItemCls& TfrmItemLoad::AddNewItem(const QString& Num_iid, const QString& title) {
  return FSession.AddNewItem(Std(Num_iid), Std(title));
}

tItemCls* TfrmItemLoad::GetItemOfNum_iid(const QString& Num_iid) const {
  return FSession.GetItemOfNum_iid(Std(Num_iid));
}

void TfrmItemLoad::ShowSt(bool idle) {
  FStop = idle;
  // Tick boxes show only while idle, because the ticked rows feed 删除, 修改 and 重新下载, and each of
  // those returns at once during a run.
  FTaskModel->SetShowChecks(idle);
  UpdateControls();
}

void TfrmItemLoad::UpdateControls() {
  // The editing controls need both no run (FStop) and no page or shop being read by a pick window;
  // 停止 depends on the run alone.
  const bool free = FStop && !Collecting();
  for (QWidget* w :
       std::initializer_list<QWidget*>{btnStart, BtnDelete, btnChg, btnReLoad, btnReLoadErr, btnNew,
                                       btnSave, btnOpen, rzgrpbxInp})
    w->setEnabled(free);
  btnStop->setEnabled(!FStop);
}

bool TfrmItemLoad::MyCloseQuery() {
  // While FLife waits for the workers to end, the tab refuses to close without any message.
  if (FLife.Waiting()) return false;
  if (MyComm && MyComm->bIsExit()) return true;
  // A shop being read is stopped with the 停止 of its pick window; a single page ends soon.
  if (!FStop || (FAddLoad && FAddLoad->Loading())) {
    ShowMeg(1, "请先停止任务...");
    return false;
  }
  return true;
}

TfrmAddLoad* TfrmItemLoad::AddLoad() const { return FAddLoad; }

bool TfrmItemLoad::Collecting() const { return FAddLoad && FAddLoad->Loading(); }

int TfrmItemLoad::ThrCount() const {
  // The typed text is checked rather than value(): a cleared box gives 1 worker, and "3" gives 3.
  return edtThrCount->cleanText().trimmed().isEmpty() ? 1 : edtThrCount->value();
}

TDownloadTaskOptions TfrmItemLoad::ShownOptions() const {
  // The same positional order as the change dialog: tag, item pictures, description pictures.
  return {Std(edtItemTag->text()), chkLoadImgA->isChecked(), chkLoadImgB->isChecked()};
}

void TfrmItemLoad::OfferItem(const QString& Num_iid) {
  // Both cases return quietly: a listed identifier is not added twice, and nothing is added during
  // a run.
  if (!FStop || GetItemOfNum_iid(Num_iid)) return;
  AddNewItem(Num_iid, QStringLiteral("未知"));
}

void TfrmItemLoad::SearchAddress(const QString& address) {
  if (!FStop) return;
  edtUrl->setText(address);
  btnUrlClick();
}

int TfrmItemLoad::AddStoredItems(const TStoredChoice& choice, QString& error) {
  // Refused under the same two conditions that disable the editing buttons: a run, or a pick
  // window still reading.
  if (!FStop || Collecting()) {
    error = QStringLiteral("宝贝下载正在进行，请先停止任务后再更新宝贝。");
    return -1;
  }
  std::string why;
  const int added = FSession.AddStoredItems(choice, &why);
  // A negative count from the session means the store could not be read, and why then holds the
  // reason.
  if (added < 0) {
    error = QStringLiteral("读取宝贝库失败：%1").arg(QString::fromStdString(why));
    return -1;
  }
  if (MyComm) MyComm->Wlog("更新宝贝：新增" + std::to_string(added) + "个下载任务，按“启动”开始下载");
  return added;
}

void TfrmItemLoad::SyncNewTaskOptions() { FSession.SetNewTaskOptions(ShownOptions()); }

// --- The run -----------------------------------------------------------------------------------

void TfrmItemLoad::btnStartClick() {
  // Every path that shows a message returns false, meaning no run was begun; true only after
  // FSession.Start succeeds.
  FLife.Start([this] {
    if (FSession.Tasks().Count() == 0) {
      ShowMeg(1, "请先添加任务！");
      return false;
    }
    // The rate is started and the clock is running before FSession.Start, so a run reports from
    // its first count; if Start fails, both are undone and the rate is hidden again.
    FRate.Start(FSession.Counts());
    FRateShown = true;
    FClock.start();
    if (FSession.Start(ThrCount())) return true;
    FClock.stop();
    FRateShown = false;
    // A missing key is told by TellKeyProblem, which may offer the key window. Any other failure,
    // or a key case whose problem text is empty, shows the session's last error instead.
    if (!FSession.NoUsableKey() || !TellKeyProblem(FSession.LastError()))
      ShowMeg(1, FSession.LastError());
    return false;
  });
}

void TfrmItemLoad::btnStopClick() {
  // Already idle: nothing to stop.
  if (FStop) return;
  FLife.Stop();
  btnStop->setEnabled(false);  // the run ends by itself once the workers have seen the flag
}

void TfrmItemLoad::closeEvent(QCloseEvent* event) {
  // FLife decides whether the close goes ahead; only then does the base class handle the event.
  if (FLife.CloseEvent(event)) TWorkWindow::closeEvent(event);
}

// --- Editing the list --------------------------------------------------------------------------

void TfrmItemLoad::BtnDeleteClick() {
  if (!FStop) return;
  // The filter answers ticked rows that are shown. Rows hidden by 仅显示错误 are named in the question
  // but kept; for example, 5 ticked with 2 shown asks about 2 and notes 3 hidden.
  const std::vector<const tItemCls*> tasks = FTaskFilter->CheckedTasks();
  if (tasks.empty()) {
    ShowMeg(1, "请选择需要删除的任务！");
    return;
  }
  std::string question = "是否删除选中的 " + std::to_string(tasks.size()) + " 个任务？";
  if (const size_t hidden = FTaskModel->CheckedTasks().size() - tasks.size(); hidden > 0)
    question += "\n（另有 " + std::to_string(hidden) + " 个选中的任务未显示，不会删除。）";
  if (!AskMeg(question)) return;
  FSession.DeleteItems(tasks);
}

void TfrmItemLoad::btnChgClick() {
  if (!FStop) return;
  const std::vector<const tItemCls*> tasks = FTaskFilter->CheckedTasks();
  if (tasks.empty()) {
    ShowMeg(1, "请选择需要改修的任务！");
    return;
  }
  // The dialog opens with the options in 下载选项, not those of the ticked tasks, and its answer is
  // passed to ChangeOptions with the ticked shown tasks.
  TfrmChgDownParam dialog(ShownOptions(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  FSession.ChangeOptions(tasks, dialog.Options());
}

void TfrmItemLoad::btnReLoadClick() {
  if (!FStop) return;
  FSession.ReDownload(FTaskFilter->CheckedTasks());
}

void TfrmItemLoad::btnReLoadErrClick() {
  if (!FStop) return;
  // Unlike 重新下载, ticks and the filter are ignored here: this takes whatever TasksOf answers for
  // kFailed.
  const std::vector<const tItemCls*> failed = FSession.TasksOf(tItemCls::kFailed);
  if (failed.empty()) {
    ShowMeg(0, "没有下载错误的任务。");
    return;
  }
  FSession.ReDownload(failed);
}

// Each filter row is mapped to its model row, so 全选 with 仅显示错误 on ticks only the failed tasks in
// view.
void TfrmItemLoad::TickShownRows(bool ticked) {
  std::vector<int> rows;
  rows.reserve(FTaskFilter->rowCount());
  for (int row = 0; row < FTaskFilter->rowCount(); ++row)
    rows.push_back(FTaskFilter->mapToSource(FTaskFilter->index(row, 0)).row());
  FTaskModel->SetChecked(rows, ticked);
}

void TfrmItemLoad::btnNewClick() {
  if (!FStop) return;
  // An empty list returns without asking.
  if (FSession.Tasks().Count() == 0 || !AskMeg("是否清空任务列表？")) return;
  std::vector<const tItemCls*> all;
  // Collects pointers to all tasks first and deletes them in one call, rather than deleting while
  // indexing a list that shrinks.
  for (int i = 0; i < FSession.Tasks().Count(); ++i) all.push_back(&FSession.Tasks()[i]);
  FSession.DeleteItems(all);
  // A past run's pace means nothing for a cleared list, so it is hidden.
  FRateShown = false;
  UpdateProgress();
}

void TfrmItemLoad::btnSaveClick() {
  if (!FStop) return;
  // With no chooser, or a cancelled choice, the name is empty and nothing happens.
  const QString file = ChooseTaskFile ? ChooseTaskFile(true) : QString();
  if (file.isEmpty()) return;
  std::string error;
  if (!SaveTaskList(std::filesystem::path(file.toStdString()), FSession.Tasks(), &error)) {
    ShowMeg(1, "保存任务列表失败：" + error);
    return;
  }
  if (MyComm)
    MyComm->Wlog("任务列表已保存：" + Std(file) + "（" + std::to_string(FSession.Tasks().Count()) +
                 "个任务）");
}

void TfrmItemLoad::btnOpenClick() {
  if (!FStop) return;
  const QString file = ChooseTaskFile ? ChooseTaskFile(false) : QString();
  if (file.isEmpty()) return;
  std::vector<TSavedTask> saved;
  std::string error;
  if (!ReadTaskList(std::filesystem::path(file.toStdString()), saved, &error)) {
    // A read that fails leaves the task list as it was.
    ShowMeg(1, "打开任务列表失败：" + error + "\n任务列表没有改变。");
    return;
  }
  // Tasks already listed are skipped, so saved.size() - added counts them; for example, 10 read
  // and 7 added logs "3个已在列表中".
  const int added = FSession.AddSavedTasks(saved);
  if (MyComm)
    MyComm->Wlog("打开任务列表：" + Std(file) + "，新增" + std::to_string(added) + "个任务，" +
                 std::to_string(saved.size() - added) + "个已在列表中");
}

// --- Adding from pages -------------------------------------------------------------------------

void TfrmItemLoad::btnUrlClick() {
  // Only one pick window at a time, and none during a run.
  if (!FStop || FAddLoad) return;
  const std::string typed = TrimStr(Std(edtUrl->text()));
  const std::string address = LowerAscii(typed);
  if (address.empty()) {
    ShowMeg(1, "请输入搜索网址！");
    edtUrl->setFocus();
    return;
  }
  // https too: the transport reads both, and most pages are served that way now.
  if (!TItemWeb::IsWebAddress(address)) {
    ShowMeg(1, "请输入正确的搜索网址！");
    edtUrl->setFocus();
    return;
  }
  // An item page never opens a pick window. Its identifier becomes a task titled 未知 unless it is
  // already listed, and the field is cleared either way.
  if (const std::string id = TItemWeb::GetItemIdOfUrl(address); !id.empty()) {
    if (FSession.GetItemOfNum_iid(id)) {
      ShowMeg(1, "宝贝ID已在列表中，请重新输入！");
      edtUrl->setFocus();
    } else {
      FSession.AddNewItem(id, "未知");
    }
    edtUrl->clear();
    return;
  }
  // The page is fetched as typed: the lower-cased address serves the checks above, but a
  // page's query (pageNum=2) is read letter case and all. The pick window shows the read with
  // its 停止; the address stays typed until the page has given items to pick.
  TfrmAddLoad* pick = OpenPickWindow();
  // Clears the field only if the window is still shown with rows to pick; a failed or empty read
  // closes it and leaves the address typed so it can be corrected.
  connect(pick, &TfrmAddLoad::LoadingEnded, this, [this, pick] {
    if (pick->isVisible() && !pick->Rows().empty()) edtUrl->clear();
  });
  pick->GetOfPage(typed);
}

void TfrmItemLoad::btnNickClick() {
  if (!FStop || FAddLoad) return;
  // For example, 从 5 至 3 is refused, while equal numbers read one page.
  if (edtPend->value() < edtPbeg->value()) {
    ShowMeg(1, "请设置正确的页码范围！");
    edtPend->setFocus();
    return;
  }
  const std::string nick = TrimStr(Std(edtNick->text()));
  if (nick.empty()) {
    ShowMeg(1, "请输入店铺帐号！");
    edtNick->setFocus();
    return;
  }
  // The shop is looked up with a key of the pool.
  if (TellKeyProblem(TDownloadSession::UsableKeyProblem())) return;
  // The only-new choice is fixed now, when the window opens, and carried to AddPicked.
  OpenPickWindow(chkOnlyNew->isChecked())->GetOfNickWeb(
      {nick, TrimStr(Std(edtkeyword->text())), edtPbeg->value(), edtPend->value()});
}

TfrmAddLoad* TfrmItemLoad::OpenPickWindow(bool onlyNew) {
  // Never above this window itself: a window inside a disabled one is disabled too.
  QWidget* top = window();
  // When this window is itself the top level, the pick window gets no parent and stands alone.
  FAddLoad = new TfrmAddLoad(top == this ? nullptr : top);
  // This stays disabled until PickWindowGone; after that, UpdateControls keeps the editing buttons
  // off while Collecting holds.
  setEnabled(false);
  // With the options shown when 确定 is pressed.
  connect(FAddLoad, &TfrmAddLoad::ItemsPicked, this,
          [this, onlyNew](const tItemUrlList& items) { AddPicked(items, onlyNew); });
  // Back as soon as it closes: freeing it waits for the event loop it was closed from.
  connect(FAddLoad, &TfrmAddLoad::Closed, this, &TfrmItemLoad::PickWindowGone);
  return FAddLoad;
}

void TfrmItemLoad::AddPicked(const tItemUrlList& items, bool onlyNew) {
  // Without only-new, every picked item goes to AddItems. With it, the session checks the store
  // first, and a failed read adds nothing.
  if (!onlyNew) {
    FSession.AddItems(items);
    return;
  }
  TNewItemCounts counts;
  std::string error;
  if (!FSession.AddNewItems(items, counts, &error)) {
    ShowMeg(1, "读取宝贝库失败：" + error + "\n没有添加任务。");
    return;
  }
  // The counts text goes to the log and, when there is a shell, to its status bar.
  const std::string text = NewItemCountsText(counts);
  if (MyComm) MyComm->Wlog(text);
  if (FShell) FShell->ShowStatus(QString::fromStdString(text));
}

bool TfrmItemLoad::TellKeyProblem(const std::string& problem) {
  // Empty text means there is no problem; false lets the caller show its own message.
  if (problem.empty()) return false;
  if (MyComm) MyComm->Wlog(problem);
  if (!FShell) {
    ShowMeg(1, problem);
    return true;
  }
  // The user may open the key settings; either way, the problem counts as told.
  if (AskMeg(problem + "\n\n是否现在打开“淘宝接口设置”？"))
    FShell->OpenWindow(IWorkbench::TWindow::AppKeys);
  return true;
}

void TfrmItemLoad::PickWindowGone() {
  // A closed pick window is done with (it frees itself); a new one may open.
  FAddLoad = nullptr;
  // Re-enables the window, then works out which buttons a run or read still leaves off.
  setEnabled(true);
  UpdateControls();
}

// --- What the session tells --------------------------------------------------------------------

void TfrmItemLoad::ProgressChanged() {
  // Starting only when inactive keeps the first report's deadline, so a steady stream still
  // refreshes every 200 ms instead of being pushed back.
  if (!FProgressTimer.isActive()) FProgressTimer.start();
}

void TfrmItemLoad::Finished() {
  // The clock stops and the rate takes the final counts before FLife is told, so the pace shown
  // afterwards is the one the run ended with.
  FClock.stop();
  FRate.Update(FSession.Counts());
  FLife.RunEnded();
}

// --- Progress ----------------------------------------------------------------------------------

void TfrmItemLoad::UpdateProgress() {
  const TDownloadCounts& c = FSession.Counts();
  // Ended means finished either way, loaded or failed.
  const int ended = c.Loaded + c.Failed;
  // A QProgressBar with a zero maximum shows as busy, so the range keeps at least 1 and the value
  // is capped to it; 0 tasks give 0 of 1 with the text 没有任务.
  pbLoad->setRange(0, std::max(c.Tasks, 1));
  pbLoad->setValue(std::min(ended, std::max(c.Tasks, 1)));
  // A full bar is no success when tasks failed, and "0 / 1" is no empty list.
  pbLoad->setFormat(c.Tasks == 0   ? QStringLiteral("没有任务")
                    : c.Failed > 0 ? QStringLiteral("%v / %m（错误 %1）").arg(c.Failed)
                                   : QStringLiteral("%v / %m"));
  QString text =
      QStringLiteral("完成 %1　错误 %2　等待 %3").arg(c.Loaded).arg(c.Failed).arg(c.Waiting);
  if (c.Loading > 0) text += QStringLiteral("　下载中 %1").arg(c.Loading);
  if (FRateShown) {
    // After a run its pace stays as it ended.
    if (!FStop) FRate.Update(c);
    // The pace appears once a task has ended since the start. The time left shows only during a
    // run, as 计算中 while SecondsLeft is negative.
    if (FRate.Ended() > 0)
      text += QStringLiteral("　｜　每分钟 %1 个").arg(FRate.ItemsPerMinute(), 0, 'f', 1);
    if (!FStop) {
      const int left = FRate.SecondsLeft();
      text += left < 0 ? QStringLiteral("　剩余时间计算中…")
                       : QStringLiteral("　剩余约 %1").arg(FormatDuration(left));
    }
  }
  lblProgress->setText(text);
  // The window keeps its caption (the main window finds tabs by it); only its tab shows the
  // count.
  Q_EMIT TabTextChanged(
      FStop
          ? QString::fromUtf8(kCaption)
          : QStringLiteral("%1 (%2/%3)").arg(QString::fromUtf8(kCaption)).arg(ended).arg(c.Tasks));
}

}  // namespace vistrel
