#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTableView>
#include <memory>

#include "export/ExportRun.h"
#include "gui/widgets/RunWindowLife.h"
#include "gui/widgets/WorkWindow.h"
#include "publish/PublishRun.h"

namespace vistrel {

// "导入宝贝": the items handed over for export, the export file and layout, and the run that
// writes them, one job per row with its status and remark. Instead of a package layout the
// seller may choose "发布到我的店铺": the same items then go into an own shop through the
// publishing run, listed with what became of each. The runs are the engine's: this window starts
// and stops them and shows what they report.
class TExportJobModel;
class TExportRunAdapter;
class TPublishJobModel;
class TPublishPanel;
class TPublishRunAdapter;

class TfrmItemExpent : public TWorkWindow {
  Q_OBJECT
 public:
  explicit TfrmItemExpent(QWidget* parent = nullptr);
  ~TfrmItemExpent() override;

  // None for no record; the job of that item when it is listed already; otherwise a new one.
  TItemExpent* AddItem(std::unique_ptr<TItemData> item);
  TItemExpent* GetItemOfNum_iid(const std::string& num_iid) const;
  // Idle (true) or running (false).
  void ShowSt(bool isStop);
  bool Running() const { return FRun->Running() || FPublish->Running(); }
  // A run going on is stopped and waited for (the events keep flowing); then true. False while
  // such a wait goes on.
  bool MyCloseQuery() override { return FLife.StopForClose(); }
  bool Busy() const override { return Running(); }
  // The layout chosen: 0 Taobao Assistant 5.x, 1 4.x, 2 Paipai.
  int ExpType() const;
  // Whether "发布到我的店铺" is chosen instead of a layout.
  bool Publishing() const;
  TPublishRun& PublishRun() { return *FPublish; }
  TPublishJobModel* PublishModel() const { return FPublishModel; }
  TExportRun& Run() { return *FRun; }
  TExportRunAdapter* RunAdapter() const { return FAdapter.get(); }
  TExportJobModel* JobModel() const { return FJobModel; }
  // Where the package will be opened and whether it is zipped too, as the controls say. False,
  // with the reason, for a Windows folder that cannot be one.
  bool PackageOptions(TPackageOptions& options, std::string* error) const;

  void btnDelClick();
  void btnStartClick();
  void btnStopClick();
  void btnAgainClick();
  void btnFileClick();
  // Checks the listed items against the platform's limits and says which cannot go and why.
  void btnCheckClick();

  QToolBar* rztlbr1;
  QToolButton *btnDel, *btnStart, *btnStop, *btnAgain;
  QGroupBox *grpFile, *grpType;
  QLineEdit* edtFile;
  QToolButton* btnFile;
  QRadioButton *rbTb5, *rbTb4, *rbPaipai, *rbPublish;
  TPublishPanel* grpPublish;
  QGroupBox* grpPackage;
  QComboBox* cboTarget;  // 本机路径, Windows 文件夹, Wine
  QLineEdit* edtTargetFolder;
  QCheckBox* chkZip;
  QTableView* lvExpent;
  QTableView* lvPublish;
  QProgressBar* pbExpent;
  QLabel* lblProgress;

 Q_SIGNALS:
  // The run has ended and the window is idle again.
  void RunFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void JobChanged(const TItemExpent& job);
  void ProgressChanged(const TExportProgress& progress);
  void Finished();
  // The status line at the end of a run.
  QString EndText() const;
  // How many jobs are ticked, and how many of them wait.
  struct TTicked {
    int All = 0;
    int Waiting = 0;
  };
  TTicked Ticked() const;
  // Shows the controls and the list of the chosen target.
  void ShowTarget();
  // Starts publishing (or checking) the listed items; false when refused, after a box.
  bool StartPublish(bool checkOnly);
  void PublishProgressChanged(const TPublishProgress& progress);
  void PublishFinished();

  std::unique_ptr<TExportRun> FRun;
  std::unique_ptr<TExportRunAdapter> FAdapter;  // after the run: it leaves the run first
  TExportJobModel* FJobModel;
  std::unique_ptr<TPublishRun> FPublish;
  std::unique_ptr<TPublishRunAdapter> FPublishAdapter;  // after the run it observes
  TPublishJobModel* FPublishModel;
  bool FChecking = false;  // the publishing run only checks
  TRunWindowLife FLife;
  bool FStop = true;
  QElapsedTimer FClock;
};

}  // namespace vistrel
