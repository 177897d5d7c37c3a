/*
 * Collects items into an export run and either writes them as a package in one of three assistant
 * layouts or, when rbPublish is checked, hands their ids to a publishing run. An adapter wraps
 * each run; its signals drive the progress slots here and feed a table model. TRunWindowLife
 * (FLife) starts a run through a lambda that returns whether it started, stops both runs on
 * request, and calls ShowSt to switch the controls between idle and running. A run ends in
 * Finished or PublishFinished, which write the status line and then call FLife.RunEnded. Closing
 * and destruction both go through FLife, so a run still going is stopped and waited for first.
 */
#include "gui/items/frmItemExpent.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "core/CommonFuncs.h"
#include "core/UserDialogs.h"
#include "export/ExportLayout.h"
#include "export/PackageAddress.h"
#include "gui/items/ExportJobModel.h"
#include "gui/items/ExportRunAdapter.h"
#include "gui/items/PublishJobModel.h"
#include "gui/items/PublishPanel.h"
#include "gui/items/PublishRunAdapter.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/Duration.h"
#include "gui/widgets/FileDialogs.h"
#include "gui/widgets/WindowState.h"

namespace vistrel {

namespace {
using TColumn = TExportJobModel::TColumn;
}  // namespace

// Each adapter is built from the run it wraps, so the runs must be declared before their adapters.
// The models are Qt children of the window. FLife gets three callbacks: one tells whether a run is
// going, one stops both runs, and one shows the idle or running state.
TfrmItemExpent::TfrmItemExpent(QWidget* parent)
    : TWorkWindow(parent),
      FRun(std::make_unique<TExportRun>()),
      FAdapter(std::make_unique<TExportRunAdapter>(*FRun)),
      FJobModel(new TExportJobModel(FAdapter.get(), this)),
      FPublish(std::make_unique<TPublishRun>()),
      FPublishAdapter(std::make_unique<TPublishRunAdapter>(*FPublish)),
      FPublishModel(new TPublishJobModel(FPublishAdapter.get(), this)),
      FLife([this] { return Running(); },
            [this] {
              // Both runs are stopped, so a stop request ends whichever one is going.
              FRun->Stop();
              FPublish->Stop();
            },
            [this](bool idle) { ShowSt(idle); }) {
  connect(FAdapter.get(), &TExportRunAdapter::JobChanged, this, &TfrmItemExpent::JobChanged);
  connect(FAdapter.get(), &TExportRunAdapter::ProgressChanged, this,
          &TfrmItemExpent::ProgressChanged);
  connect(FAdapter.get(), &TExportRunAdapter::Finished, this, &TfrmItemExpent::Finished);
  connect(FPublishAdapter.get(), &TPublishRunAdapter::ProgressChanged, this,
          &TfrmItemExpent::PublishProgressChanged);
  connect(FPublishAdapter.get(), &TPublishRunAdapter::Finished, this,
          &TfrmItemExpent::PublishFinished);
  // Re-emits FLife's end as the window's RunFinished signal.
  connect(&FLife, &TRunWindowLife::Finished, this, &TfrmItemExpent::RunFinished);
  setWindowTitle(QStringLiteral("导入宝贝"));
  // The window deletes itself once a close is allowed. FLife.CloseEvent decides when that is.
  setAttribute(Qt::WA_DeleteOnClose);
  SetTag(10);

  rztlbr1 = Named(new QToolBar(this), "rztlbr1");
  rztlbr1->setIconSize(QSize(16, 16));
  btnDel = AddToolButton(rztlbr1, "btnDel", QStringLiteral("删除任务"), "delete",
                         Bound(this, &TfrmItemExpent::btnDelClick));
  btnStart = AddToolButton(rztlbr1, "btnStart", QStringLiteral("开始导出"), "start",
                           Bound(this, &TfrmItemExpent::btnStartClick));
  btnStop = AddToolButton(rztlbr1, "btnStop", QStringLiteral("停止导出"), "stop",
                          Bound(this, &TfrmItemExpent::btnStopClick));
  btnAgain = AddToolButton(rztlbr1, "btnAgain", QStringLiteral("重新导出"), "reset",
                           Bound(this, &TfrmItemExpent::btnAgainClick));

  grpFile = Named(new QGroupBox(QStringLiteral("导出文件名"), this), "grpFile");
  edtFile = Named(new QLineEdit(grpFile), "edtFile");
  edtFile->setAccessibleName(QStringLiteral("导出文件名"));
  btnFile = Named(new QToolButton(grpFile), "btnFile");
  btnFile->setText(QStringLiteral("..."));
  btnFile->setToolTip(QStringLiteral("选择导出文件"));
  btnFile->setAccessibleName(QStringLiteral("选择导出文件"));
  connect(btnFile, &QToolButton::clicked, this, &TfrmItemExpent::btnFileClick);
  auto* fileRow = new QHBoxLayout(grpFile);
  fileRow->addWidget(edtFile, 1);
  fileRow->addWidget(btnFile);

  grpType = Named(new QGroupBox(QStringLiteral("导出格式"), this), "grpType");
  rbTb5 = Named(new QRadioButton(QStringLiteral("淘宝助理5.X格式"), grpType), "rbTb5");
  rbTb4 = Named(new QRadioButton(QStringLiteral("淘宝助理4.X格式"), grpType), "rbTb4");
  rbPaipai = Named(new QRadioButton(QStringLiteral("拍拍助理格式"), grpType), "rbPaipai");
  rbPublish = Named(new QRadioButton(QStringLiteral("发布到我的店铺"), grpType), "rbPublish");
  rbPublish->setToolTip(QStringLiteral("不生成数据包，直接把宝贝发布到已授权的店铺"));
  // Tb5 is the default, so ExpType returns kExpTb5 until another layout is picked.
  rbTb5->setChecked(true);
  auto* typeRow = new QHBoxLayout(grpType);
  for (QRadioButton* b : {rbTb5, rbTb4, rbPaipai, rbPublish}) typeRow->addWidget(b);
  // toggled fires on both check and uncheck, so ShowTarget runs on every switch into or out of
  // publishing.
  connect(rbPublish, &QRadioButton::toggled, this, &TfrmItemExpent::ShowTarget);

  grpPublish = new TPublishPanel(this);
  connect(grpPublish, &TPublishPanel::CheckClicked, this, &TfrmItemExpent::btnCheckClick);

  // The package's picture addresses name the folder the assistant's machine will open it from.
  grpPackage = Named(new QGroupBox(QStringLiteral("数据包"), this), "grpPackage");
  auto* targetLabel = new QLabel(QStringLiteral("图片地址："), grpPackage);
  cboTarget = Named(new QComboBox(grpPackage), "cboTarget");
  cboTarget->addItem(QStringLiteral("本机路径"));
  cboTarget->addItem(QStringLiteral("Windows 文件夹"));
  cboTarget->addItem(QStringLiteral("Wine（Z:\\）"));
  targetLabel->setBuddy(cboTarget);
  edtTargetFolder = Named(new QLineEdit(grpPackage), "edtTargetFolder");
  edtTargetFolder->setAccessibleName(QStringLiteral("Windows 文件夹"));
  edtTargetFolder->setPlaceholderText(QStringLiteral("D:\\上传\\"));
  edtTargetFolder->setToolTip(QStringLiteral("数据包在运行助理的电脑上所在的文件夹"));
  edtTargetFolder->setEnabled(false);
  // Only index 1 (Windows folder) uses the typed folder, matching case 1 in PackageOptions.
  connect(cboTarget, &QComboBox::currentIndexChanged, this,
          [this](int index) { edtTargetFolder->setEnabled(index == 1); });
  chkZip = Named(new QCheckBox(QStringLiteral("同时生成压缩包"), grpPackage), "chkZip");
  chkZip->setToolTip(QStringLiteral("把导出文件和两个图片文件夹另存为同名的 .zip 文件"));
  auto* packageRow = new QHBoxLayout(grpPackage);
  packageRow->addWidget(targetLabel);
  packageRow->addWidget(cboTarget);
  packageRow->addWidget(edtTargetFolder, 1);
  packageRow->addWidget(chkZip);

  auto* options = new QHBoxLayout;
  options->addWidget(grpFile, 1);
  options->addWidget(grpType);
  options->addStretch(0);

  lvExpent = NewRowList("lvExpent", this);
  lvExpent->setAccessibleName(QStringLiteral("导出任务"));
  lvExpent->setModel(FJobModel);
  lvExpent->horizontalHeader()->setStretchLastSection(true);
  lvExpent->setColumnWidth(TColumn::kNum_iid, 120);
  lvExpent->setColumnWidth(TColumn::kTitle, 320);
  lvExpent->setColumnWidth(TColumn::kStatus, 100);

  lvPublish = NewRowList("lvPublish", this);
  lvPublish->setAccessibleName(QStringLiteral("发布任务"));
  lvPublish->setModel(FPublishModel);
  lvPublish->horizontalHeader()->setStretchLastSection(true);
  lvPublish->setColumnWidth(TPublishJobModel::kNum_iid, 120);
  lvPublish->setColumnWidth(TPublishJobModel::kTitle, 320);

  pbExpent = Named(new QProgressBar(this), "pbExpent");
  pbExpent->setAccessibleName(QStringLiteral("导出进度"));
  // A range of 0..1 with value 0 shows an empty "0/1" bar instead of Qt's busy indicator for a
  // 0..0 range. %v/%m renders as done/total.
  pbExpent->setRange(0, 1);
  pbExpent->setValue(0);
  pbExpent->setFormat(QStringLiteral("%v/%m"));
  lblProgress = Named(new QLabel(this), "lblProgress");
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(pbExpent, 1);
  progressRow->addWidget(lblProgress);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(4);
  layout->addWidget(rztlbr1);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(6, 0, 6, 0);
  body->addLayout(options);
  body->addWidget(grpPackage);
  body->addWidget(grpPublish);
  // Both lists take stretch 1. ShowTarget hides one of them, so the visible one takes the free
  // height.
  body->addWidget(lvExpent, 1);
  body->addWidget(lvPublish, 1);
  body->addLayout(progressRow);
  layout->addLayout(body, 1);
  // Starts idle, then applies the default target (Tb5), which shows the export controls and hides
  // the publishing ones.
  ShowSt(true);
  ShowTarget();
  TWindowState::Remember(this, QStringLiteral("frmItemExpent"));
}

TfrmItemExpent::~TfrmItemExpent() {
  // The run reports to the window until it ends, so the window waits for it while whole.
  FLife.StopAndWait();
}

TItemExpent* TfrmItemExpent::AddItem(std::unique_ptr<TItemData> item) {
  return FRun->AddItem(std::move(item));
}

TItemExpent* TfrmItemExpent::GetItemOfNum_iid(const std::string& num_iid) const {
  return FRun->Jobs().GetItemOfNum_iid(num_iid);
}

// isStop true enables Start and the option groups and disables Stop. FStop keeps the state for the
// guards in btnAgainClick and btnDelClick, and the job model is told whether a run is going.
void TfrmItemExpent::ShowSt(bool isStop) {
  FStop = isStop;
  btnStart->setEnabled(isStop);
  btnStop->setEnabled(!isStop);
  btnDel->setEnabled(isStop);
  btnAgain->setEnabled(isStop);
  grpFile->setEnabled(isStop);
  grpType->setEnabled(isStop);
  grpPackage->setEnabled(isStop);
  grpPublish->setEnabled(isStop);
  FJobModel->SetRunning(!isStop);
}

// Any choice other than Tb5 or Tb4 maps to Paipai, rbPublish included. btnStartClick takes the
// publishing branch before ExpType is called.
int TfrmItemExpent::ExpType() const {
  return rbTb5->isChecked() ? kExpTb5 : rbTb4->isChecked() ? kExpTb4 : kExpPaipai;
}

void TfrmItemExpent::btnFileClick() {
  TFileRequest request;
  request.Kind = TFileKind::Export;
  request.ForSave = true;
  request.Caption = QStringLiteral("导出文件");
  request.Filter = QStringLiteral("导出文件 (*.csv)");
  request.DefaultSuffix = QStringLiteral("csv");
  // The dialog starts at the current trimmed name. A cancelled dialog returns an empty string and
  // leaves the field as it was.
  request.Selected = edtFile->text().trimmed();
  const QString file = ChooseFile(this, request);
  if (!file.isEmpty()) edtFile->setText(file);
}

bool TfrmItemExpent::PackageOptions(TPackageOptions& options, std::string* error) const {
  // Resetting options first means no value from an earlier call survives. Zip is read before the
  // switch, so it is set even when the folder is refused.
  options = {};
  options.Zip = chkZip->isChecked();
  switch (cboTarget->currentIndex()) {
    case 1: {
      std::string folder;
      // On a folder that cannot be used, WindowsFolder reports the reason through error, and
      // TargetForm and TargetFolder keep their defaults. Index 0 (local path) keeps all defaults,
      // and index 2 (Wine) needs no folder.
      if (!TPackageAddress::WindowsFolder(edtTargetFolder->text().toStdString(), folder, error))
        return false;
      options.TargetForm = TTargetForm::Windows;
      options.TargetFolder = folder;
      break;
    }
    case 2:
      options.TargetForm = TTargetForm::Wine;
      break;
    default:
      break;
  }
  return true;
}

bool TfrmItemExpent::Publishing() const { return rbPublish->isChecked(); }

// Publishing shows the publish panel and list, and export shows the file, package and export list.
// Delete and re-export are hidden while publishing.
void TfrmItemExpent::ShowTarget() {
  const bool publishing = Publishing();
  grpFile->setVisible(!publishing);
  grpPackage->setVisible(!publishing);
  lvExpent->setVisible(!publishing);
  grpPublish->setVisible(publishing);
  lvPublish->setVisible(publishing);
  btnStart->setText(publishing ? QStringLiteral("开始发布") : QStringLiteral("开始导出"));
  btnStop->setText(publishing ? QStringLiteral("停止发布") : QStringLiteral("停止导出"));
  // A tool bar shows its buttons through their actions.
  for (QAction* a : rztlbr1->actions()) {
    QWidget* button = rztlbr1->widgetForAction(a);
    if (button == btnDel || button == btnAgain) a->setVisible(!publishing);
  }
}

// Collects the num_iid of every non-null listed job, ticked or not. It refuses with a box when
// there are none, or when the panel cannot build a request from them.
bool TfrmItemExpent::StartPublish(bool checkOnly) {
  std::vector<std::string> ids;
  const TItemExpentList& jobs = FRun->Jobs();
  for (size_t i = 0; i < jobs.Count(); ++i)
    if (const auto job = jobs.Item(i)) ids.push_back(job->Num_iid());
  if (ids.empty()) {
    ShowMeg(1, "没有要发布的宝贝：请先在宝贝管理中勾选宝贝并导出到这里。");
    return false;
  }
  TPublishRequest request;
  std::string why;
  if (!grpPublish->Request(ids, request, &why)) {
    ShowMeg(1, why);
    return false;
  }
  request.CheckOnly = checkOnly;
  if (!FPublish->Start(request)) {
    ShowMeg(1, (checkOnly ? "无法检查：" : "无法发布：") + FPublish->LastError());
    return false;
  }
  // FChecking changes only after the run has started, so a refused start keeps the wording of the
  // previous run.
  FChecking = checkOnly;
  FPublishModel->Reset(checkOnly);
  FClock.start();
  // Shows the run's starting counts at once, without waiting for its first report.
  PublishProgressChanged(FPublish->Progress());
  return true;
}

void TfrmItemExpent::btnCheckClick() {
  // Goes through FLife like publishing does, so a check disables the controls and obeys the same
  // stop and close rules.
  FLife.Start([this] { return StartPublish(true); });
}

void TfrmItemExpent::PublishProgressChanged(const TPublishProgress& p) {
  // qMax keeps the maximum at least 1, so a total of 0 gives an empty bar, not a busy one.
  // Example: a publish with Done 3, Total 10, Failed 2 reads "已发布 3/10，2 项错误".
  pbExpent->setRange(0, qMax(1, p.Total));
  pbExpent->setValue(p.Done);
  QString text = QStringLiteral("%1 %2/%3")
                     .arg(FChecking ? QStringLiteral("已检查") : QStringLiteral("已发布"))
                     .arg(p.Done)
                     .arg(p.Total);
  if (p.Failed > 0) text += QStringLiteral("，%1 项错误").arg(p.Failed);
  lblProgress->setText(text);
}

// The leading word is chosen in this order: stopped, then an error, then check or publish end. The
// count is Done while checking but r.Published while publishing, so jobs that were processed but
// failed are not counted as published. Elapsed milliseconds are divided by 1000 to get seconds.
void TfrmItemExpent::PublishFinished() {
  const TPublishResult& r = FPublish->Result();
  const TPublishProgress& p = FPublish->Progress();
  const QString took = FormatDuration(FClock.elapsed() / 1000);
  QString text = r.Stopped          ? QStringLiteral("已停止")
                 : !r.Error.empty() ? QString::fromStdString(r.Error)
                 : FChecking        ? QStringLiteral("检查结束")
                                    : QStringLiteral("发布结束");
  text += QStringLiteral("，%1 %2/%3")
              .arg(FChecking ? QStringLiteral("已检查") : QStringLiteral("已发布"))
              .arg(FChecking ? p.Done : r.Published)
              .arg(p.Total);
  if (p.Failed > 0) text += QStringLiteral("，%1 项错误").arg(p.Failed);
  lblProgress->setText(text + QStringLiteral("，用时 %1").arg(took));
  // RunEnded is called before any box is shown, so the window is already idle while the box is
  // open.
  FLife.RunEnded();
  if (!r.Error.empty()) {
    ShowMeg(1, r.Error);
    return;
  }
  // Only a check that ran to its end lists findings. A publish end or a stopped check stops at the
  // status line.
  if (!FChecking || r.Stopped) return;
  std::string findings;
  for (const TPublishJob& job : FPublish->Jobs()) {
    if (job.St != kPubError) continue;
    // An errored job without findings still gets one line built from its remark, so every errored
    // job shows up in the list.
    if (job.Findings.empty()) {
      const TPublishFinding why{job.num_iid, job.Title, job.Remark};
      findings.append("\n").append(why.Text());
    }
    for (const TPublishFinding& f : job.Findings) findings.append("\n").append(f.Text());
  }
  if (findings.empty())
    ShowMeg(0, "全部宝贝都可以发布");
  else
    ShowMeg(1, "以下宝贝不能发布：" + findings);
}

// Each start lambda returns false on refusal, so FLife keeps the window idle. For export, the
// package options are checked before the run is asked to start.
void TfrmItemExpent::btnStartClick() {
  if (Publishing()) {
    FLife.Start([this] { return StartPublish(false); });
    return;
  }
  FLife.Start([this] {
    TPackageOptions package;
    std::string why;
    if (!PackageOptions(package, &why)) {
      ShowMeg(1, why);
      edtTargetFolder->setFocus();
      return false;
    }
    const std::string name = edtFile->text().toStdString();
    // The run gets the untrimmed text. Focus moves to the name only when there are jobs and the
    // trimmed name is empty or names an existing file, the cases where the name is what failed.
    if (!FRun->Start(name, ExpType(), package)) {
      // The run has said why; the name is what the user can mend.
      const QString trimmed = edtFile->text().trimmed();
      if (FRun->Jobs().Count() > 0 && (trimmed.isEmpty() || QFileInfo::exists(trimmed)))
        edtFile->setFocus();
      return false;
    }
    FClock.start();
    // Resets the bar and status line to zero out of the run's total before the first progress
    // report.
    pbExpent->setRange(0, qMax(1, FRun->Progress().Total));
    pbExpent->setValue(0);
    lblProgress->setText(QStringLiteral("已导出 0/%1").arg(FRun->Progress().Total));
    return true;
  });
}

void TfrmItemExpent::btnStopClick() { FLife.Stop(); }

// Skips null jobs. Only ticked jobs are counted, and Waiting counts those whose state is
// kExpStWaiting.
TfrmItemExpent::TTicked TfrmItemExpent::Ticked() const {
  TTicked ticked;
  const TItemExpentList& jobs = FRun->Jobs();
  for (size_t i = 0; i < jobs.Count(); ++i) {
    const auto job = jobs.Item(i);
    if (!job || !job->Checked) continue;
    ++ticked.All;
    if (job->ExpSt() == kExpStWaiting) ++ticked.Waiting;
  }
  return ticked;
}

// Acts on the ticked jobs that have been taken by a run (finished, in error, or stopped while
// taken); the others already wait.
void TfrmItemExpent::btnAgainClick() {
  // Does nothing while running. Example: 3 ticked jobs that all wait give the second box. With 2
  // of them finished, ExportAgain runs, and the count it returns is shown.
  if (!FStop) return;
  const TTicked ticked = Ticked();
  if (ticked.All == 0) {
    ShowMeg(1, "没有勾选的任务。请先勾选要重新导出的任务。");
    return;
  }
  if (ticked.All == ticked.Waiting) {
    ShowMeg(1, "没有导出完成或出错的任务可重新导出：勾选的任务都在等待执行。");
    return;
  }
  const int again = FRun->ExportAgain();
  lblProgress->setText(QStringLiteral("%1 个任务将重新导出").arg(again));
}

// Drops the ticked jobs that still wait; a job that was exported stays listed.
void TfrmItemExpent::btnDelClick() {
  // Also checks FRun->Running(), besides FStop.
  if (!FStop || FRun->Running()) return;
  const TTicked ticked = Ticked();
  if (ticked.All == 0) {
    ShowMeg(1, "没有勾选的任务。请先勾选要删除的任务。");
    return;
  }
  if (ticked.Waiting == 0) {
    ShowMeg(1, "勾选的任务都已导出过，不能删除：只能删除等待执行的任务。");
    return;
  }
  const int removed = FRun->RemoveCheckedWaiting();
  QString text = QStringLiteral("已删除 %1 个任务").arg(removed);
  // Example: 5 ticked and 3 removed gives "已删除 3 个任务；2 个已导出过的任务未删除".
  if (ticked.All > removed)
    text += QStringLiteral("；%1 个已导出过的任务未删除").arg(ticked.All - removed);
  lblProgress->setText(text);
}

void TfrmItemExpent::JobChanged(const TItemExpent& job) {
  // Only a job that has just become running is scrolled into view, so the list follows the run.
  if (job.ExpSt() != kExpStRunning) return;
  const QModelIndex row = FJobModel->IndexOf(job);
  if (row.isValid()) lvExpent->scrollTo(row);
}

void TfrmItemExpent::ProgressChanged(const TExportProgress& p) {
  pbExpent->setRange(0, qMax(1, p.Total));
  pbExpent->setValue(p.Done);
  QString text = QStringLiteral("已导出 %1/%2").arg(p.Done).arg(p.Total);
  if (p.Done > 0 && p.Total > p.Done) {
    // Remaining seconds = elapsed ms × jobs left / jobs done / 1000. The guard rules out Done 0,
    // which would divide by zero. Example: 20000 ms with Done 4 and Total 10 gives 20000×6/4/1000
    // = 30.
    const qint64 left = FClock.elapsed() * (p.Total - p.Done) / p.Done / 1000;
    text += QStringLiteral("，预计剩余 %1").arg(FormatDuration(left));
  }
  lblProgress->setText(text);
}

// Writes the end text first, then lets FLife switch the window back to idle.
void TfrmItemExpent::Finished() {
  lblProgress->setText(EndText());
  FLife.RunEnded();
}

QString TfrmItemExpent::EndText() const {
  const TExportResult& r = FRun->Result();
  const TExportProgress& p = FRun->Progress();
  const QString took = FormatDuration(FClock.elapsed() / 1000);
  // When the file was not written, the line says 0 exported whatever Done is.
  if (!r.FileWritten) {
    // The finished jobs' lines were in the file that is not there: nothing is exported.
    return QStringLiteral("%1，%2 项导出错误，已导出 0/%3，用时 %4")
        .arg(QString::fromStdString(r.FileFailure()))
        .arg(p.Failed)
        .arg(p.Total)
        .arg(took);
  }
  QString text;
  switch (r.End) {
    case TExpentThrCls::TEnd::Done:
      text = QStringLiteral("导出结束");
      break;
    case TExpentThrCls::TEnd::Stopped:
      text = QStringLiteral("已停止");
      break;
    // Any end other than Done or Stopped is reported as an export error with r.Error.
    default:
      text = QStringLiteral("导出出错：%1").arg(QString::fromStdString(r.Error));
      break;
  }
  if (p.Failed > 0) text += QStringLiteral("，%1 项导出错误（图片未能全部复制）").arg(p.Failed);
  // Example: a run that is Done with Failed 0 and 10 of 10 exported reads "导出结束，已导出 10/10，用时 …". A
  // zip path is appended when one was made.
  text = QStringLiteral("%1，已导出 %2/%3，用时 %4").arg(text).arg(p.Done).arg(p.Total).arg(took);
  if (!r.Zip.empty())
    text += QStringLiteral("，压缩包 %1").arg(QString::fromStdString(r.Zip));
  else if (r.ZipFailed)
    text += QStringLiteral("，压缩包未能生成（见系统日志）");
  return text;
}

void TfrmItemExpent::closeEvent(QCloseEvent* event) {
  // The base close handling runs only when FLife.CloseEvent returns true.
  if (FLife.CloseEvent(event)) TWorkWindow::closeEvent(event);
}

}  // namespace vistrel
