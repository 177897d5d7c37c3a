#pragma once
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "download/DownloadRate.h"
#include "download/DownloadSession.h"
#include "gui/download/DownloadSessionAdapter.h"
#include "gui/widgets/BackgroundCall.h"
#include "gui/widgets/RunWindowLife.h"
#include "gui/widgets/WorkWindow.h"

namespace vistrel {

class IWorkbench;
class TDownloadTaskFilter;
class TDownloadTaskModel;
class TDownloadWorkerModel;
class TSizePanel;
class TfrmAddLoad;

// "宝贝下载": the task list of a download session, the ways of adding tasks (a page address,
// a shop's search pages, a saved list), the options of new tasks, and the workers' start, stop
// and progress. Everything it does to the tasks goes through the session; its models hear the
// session through the adapter, and the window itself only what it shows (progress, the end).
class TfrmItemLoad : public TWorkWindow {
  Q_OBJECT
 public:
  explicit TfrmItemLoad(QWidget* parent = nullptr);
  // With a shell, the box that says no API key is usable offers to open "淘宝接口设置".
  explicit TfrmItemLoad(IWorkbench& shell, QWidget* parent = nullptr);
  // A run still going is stopped and waited for (see StopAndWait).
  ~TfrmItemLoad() override;

  // --- What other windows call (through the shell) ---------------------------------------------

  // The listed task of `Num_iid`, or a new one (AddNewItem).
  tItemCls& AddItem(const QString& Num_iid, const QString& title);
  // A new waiting task with the options shown in 下载选项.
  tItemCls& AddNewItem(const QString& Num_iid, const QString& title);
  // The first task whose identifier is exactly `Num_iid`, or none.
  tItemCls* GetItemOfNum_iid(const QString& Num_iid) const;
  // True while no worker runs.
  bool FStop = true;
  // Idle: no worker runs, so the list may change; running: only 停止 works.
  void ShowSt(bool idle);
  // The main window asks before it closes the tab: yes when idle (no worker runs, no page or
  // shop is being read) or when the whole program is leaving; otherwise a warning and no.
  bool MyCloseQuery() override;
  bool Busy() const override { return !FStop || Collecting(); }
  // A new task of `Num_iid` titled "未知", listed at once; nothing while a run goes or when the
  // item is listed already.
  void OfferItem(const QString& Num_iid);
  // `address` into 搜索网址, then its add (btnUrlClick); nothing while a run goes.
  void SearchAddress(const QString& address);
  // Tasks to download the stored items of the choice again (TDownloadSession::AddStoredItems);
  // answers how many were added, or -1 with the reason while a run goes or a shop is read, or
  // when the store cannot be read.
  int AddStoredItems(const TStoredChoice& choice, QString& error);

  // --- Buttons ---------------------------------------------------------------------------------
  void btnStartClick();
  void btnStopClick();
  void BtnDeleteClick();
  void btnChgClick();
  void btnReLoadClick();
  void btnReLoadErrClick();
  void btnNewClick();
  void btnSaveClick();
  void btnOpenClick();
  // 搜索网址: an item page becomes a task; any other page is read off the main thread by a pick
  // window, which offers its items or says why there are none.
  void btnUrlClick();
  // 店铺帐号: the shop's search pages, read by a pick window.
  void btnNickClick();

  // Stops the workers and waits for the last one in an event loop, which keeps serving the
  // steps they hand to this thread.
  void StopAndWait() { FLife.StopAndWait(); }

  TDownloadSession& Session() { return FSession; }
  TDownloadTaskModel* TaskModel() const { return FTaskModel; }
  TDownloadTaskFilter* TaskFilter() const { return FTaskFilter; }
  TDownloadWorkerModel* WorkerModel() const { return FWorkerModel; }
  // The pick window while it exists.
  TfrmAddLoad* AddLoad() const;
  // A page address or a shop's pages being read.
  bool Collecting() const;
  // Workers to start: the spin box, 1 when it is left blank.
  int ThrCount() const;

  // Where 保存 and 打开 ask for the file; empty for none. The tests answer in advance.
  std::function<QString(bool forSave)> ChooseTaskFile;

  // The controls, by the names the tests and the browser use.
  QToolBar* ToolBar;
  QToolButton *btnStart, *btnStop, *BtnDelete, *btnChg, *btnReLoad, *btnReLoadErr, *btnNew,
      *btnSave, *btnOpen;
  QCheckBox* chkOnlyErr;
  QGroupBox* rzgrpbxInp;
  QLineEdit* edtUrl;
  QPushButton* btnUrl;
  QLineEdit* edtNick;
  QPushButton* btnNick;
  QLineEdit* edtkeyword;
  QSpinBox *edtPbeg, *edtPend;
  // "只下载新宝贝": a shop's picked items that are stored already are left out.
  QCheckBox* chkOnlyNew;
  QGroupBox* rzgrpbx2;
  QLineEdit* edtItemTag;
  QSpinBox* edtThrCount;
  QCheckBox *chkLoadImgA, *chkLoadImgB;
  QProgressBar* pbLoad;
  QLabel* lblProgress;
  TSizePanel* SPThr;
  QTableView* lvLoadList;
  QTableView* lvThrList;

 Q_SIGNALS:
  // The last worker of a run has ended.
  void RunFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  QWidget* CreateInputGroup();
  QWidget* CreateOptionGroup();
  void CreateLists();
  void ShowListMenu(const QPoint& pos);
  void TickShownRows(bool ticked);

  void UpdateControls();
  void SyncNewTaskOptions();
  void UpdateProgress();
  TDownloadTaskOptions ShownOptions() const;
  // A pick window above the main window, with this one disabled until it is gone; with
  // `onlyNew` the picked items already stored are left out and the counts logged.
  TfrmAddLoad* OpenPickWindow(bool onlyNew = false);
  void AddPicked(const tItemUrlList& items, bool onlyNew);
  void PickWindowGone();
  // Says why no API key is usable and offers the key window; true when a key problem was told.
  bool TellKeyProblem(const std::string& problem);

  // What the session tells the window itself.
  void ProgressChanged();
  void Finished();

  IWorkbench* FShell = nullptr;
  TDownloadSessionAdapter FAdapter;  // first: the models connect to it as they are made
  TDownloadTaskModel* FTaskModel;
  TDownloadTaskFilter* FTaskFilter;
  TDownloadWorkerModel* FWorkerModel;
  TDownloadRate FRate;
  bool FRateShown = false;
  QTimer FProgressTimer;
  QTimer FClock;
  QPointer<TfrmAddLoad> FAddLoad;
  TRunWindowLife FLife;
  // Last: its workers report to everything above until they end.
  TDownloadSession FSession{FAdapter.Observer()};
};

}  // namespace vistrel
