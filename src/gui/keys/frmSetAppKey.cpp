#include "gui/keys/frmSetAppKey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

#include "core/DateTime.h"
#include "core/UserDialogs.h"
#include "core/dmData.h"
#include "gui/keys/frmAddAppKey.h"
#include "gui/widgets/Appearance.h"

namespace vistrel {

namespace {
TConnection& Db() { return dmData->conData; }
}  // namespace

TfrmSetAppKey::TfrmSetAppKey(QWidget* parent) : TWorkWindow(parent), qryData(Db()) {
  setWindowTitle(QStringLiteral("淘宝接口设置"));
  setAttribute(Qt::WA_DeleteOnClose);
  SetTag(1);

  rztlbr1 = new QToolBar(this);
  rztlbr1->setObjectName(QStringLiteral("rztlbr1"));
  rztlbr1->setIconSize(QSize(16, 16));
  btnA = AddButton("btnA", "添加", "add", &TfrmSetAppKey::btnAClick);
  btnE = AddButton("btnE", "修改", "edit", &TfrmSetAppKey::btnEClick);
  btnD = AddButton("btnD", "删除", "delete", &TfrmSetAppKey::btnDClick);
  btnReset = AddButton("btnReset", "重置", "reset", &TfrmSetAppKey::btnResetClick);

  using K = TQueryModel::TKind;
  dsData = new TQueryModel(qryData,
                           {{"appkey", QStringLiteral("接口ID(AppKey)")},
                            {"nick", QStringLiteral("旺旺帐号")},
                            {"Priority", QStringLiteral("优先级")},
                            {"IsOk", QStringLiteral("可用状态"), K::Boolean},
                            {"LastDate", QStringLiteral("最后使用日期")},
                            {"UseCount", QStringLiteral("使用次数")},
                            {"ErrCount", QStringLiteral("出错总次数")}},
                           this);
  grdAppKeyInfo = new TDataGrid(dsData, this);
  grdAppKeyInfo->setObjectName(QStringLiteral("grdAppKeyInfo"));
  connect(grdAppKeyInfo, &TDataGrid::RowDoubleClicked, this, &TfrmSetAppKey::btnEClick);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(rztlbr1);
  layout->addWidget(grdAppKeyInfo);
  FormCreate();
}

TfrmSetAppKey::~TfrmSetAppKey() = default;

QToolButton* TfrmSetAppKey::AddButton(const char* name, const char* caption, const char* icon,
                                      void (TfrmSetAppKey::*handler)()) {
  auto* b = new QToolButton(rztlbr1);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QString::fromUtf8(caption));
  b->setIcon(ResourceIcon(icon));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(b, &QToolButton::clicked, this, handler);
  rztlbr1->addWidget(b);
  return b;
}

void TfrmSetAppKey::FormCreate() {
  try {
    qryData.SetSql("select * from tAppKeyInfo");
    qryData.Open();
  } catch (const std::exception& e) {
    ShowMeg(2, e.what());
  }
  dsData->Reload();
}

void TfrmSetAppKey::Refresh() {
  int current = grdAppKeyInfo->CurrentSourceRow();
  long long apiId = GotoRow(qryData, current) ? qryData.FieldByName("apiId").AsInt64() : -1;
  try {
    qryData.Open();
  } catch (const std::exception& e) {
    ShowMeg(2, e.what());
  }
  dsData->Reload();
  for (int row = 0; GotoRow(qryData, row); ++row) {
    if (qryData.FieldByName("apiId").AsInt64() == apiId) {
      grdAppKeyInfo->SelectSourceRow(row);
      break;
    }
  }
}

bool TfrmSetAppKey::GotoCurrent() { return GotoRow(qryData, grdAppKeyInfo->CurrentSourceRow()); }

void TfrmSetAppKey::qryDataAfterInsert() {
  qryData.SetField("Priority", 0);
  qryData.SetField("ErrCount", 0);
  qryData.SetField("UseCount", 0);
  qryData.SetField("IsOk", true);
  qryData.SetField("LastDate", TDateTime::Now().DateString());
}

void TfrmSetAppKey::btnAClick() {
  if (!qryData.Active()) return;
  TfrmAddAppKey dialog(this, &qryData, 0);
  qryData.Append();
  qryDataAfterInsert();
  if (dialog.exec() == QDialog::Accepted) {
    int added = qryData.RecNo();
    dsData->Reload();
    grdAppKeyInfo->SelectSourceRow(added);
  }
}

void TfrmSetAppKey::btnEClick() {
  if (!GotoCurrent()) return;
  int row = qryData.RecNo();
  TfrmAddAppKey dialog(this, &qryData, 1);
  qryData.Edit();
  if (dialog.exec() == QDialog::Accepted) {
    dsData->Reload();
    grdAppKeyInfo->SelectSourceRow(row);
  }
}

void TfrmSetAppKey::btnDClick() {
  if (!GotoCurrent()) return;
  if (!AskMeg("是否确定删除？")) return;
  try {
    TQuery del(Db());
    del.SetSql("delete from tAppKeyInfo where apiId=:apiId");
    del.SetParam("apiId", qryData.FieldByName("apiId"));
    del.ExecSql();
  } catch (const std::exception& e) {
    ShowMeg(2, e.what());
  }
  Refresh();
}

void TfrmSetAppKey::btnResetClick() {
  setEnabled(false);
  QApplication::processEvents();
  if (qryData.Active() && !qryData.IsEmpty()) {
    try {
      for (qryData.First(); !qryData.Eof(); qryData.Next()) {
        qryData.Edit();
        qryData.SetField("IsOk", true);
        qryData.SetField("ErrCount", 0);
        qryData.SetField("UseCount", 0);
        qryData.Post();
      }
    } catch (const std::exception& e) {
      qryData.Cancel();
      ShowMeg(2, e.what());
    }
  }
  Refresh();
  setEnabled(true);
}

void TfrmSetAppKey::closeEvent(QCloseEvent* event) {
  qryData.Close();
  TWorkWindow::closeEvent(event);
}

}  // namespace vistrel
