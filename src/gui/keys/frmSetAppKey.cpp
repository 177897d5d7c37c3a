/*
 * Window that lists the stored API keys with their counters. Load reads every key into FRows and
 * into the grid's model in the same order, then makes the key with a given apiId current. While
 * the window is shown, a timer polls the key pool's counter version. When the version moves, the
 * values are updated in place if the same keys stand in the same order, and fully reloaded
 * otherwise. Add, change, delete and reset each store at once, then reload the list.
 */
#include "gui/keys/frmSetAppKey.h"

#include <QVBoxLayout>

#include "api/AppKeyStore.h"
#include "core/UserDialogs.h"
#include "core/dmData.h"
#include "gui/keys/frmAddAppKey.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/WindowState.h"

namespace vistrel {

TfrmSetAppKey::TfrmSetAppKey(QWidget* parent) : TWorkWindow(parent) {
  setWindowTitle(QStringLiteral("淘宝接口设置"));
  setAttribute(Qt::WA_DeleteOnClose);
  SetTag(1);

  rztlbr1 = new QToolBar(this);
  rztlbr1->setObjectName(QStringLiteral("rztlbr1"));
  rztlbr1->setIconSize(QSize(16, 16));
  btnA = AddToolButton(rztlbr1, "btnA", QStringLiteral("添加"), "add",
                       Bound(this, &TfrmSetAppKey::btnAClick));
  btnE = AddToolButton(rztlbr1, "btnE", QStringLiteral("修改"), "edit",
                       Bound(this, &TfrmSetAppKey::btnEClick));
  btnD = AddToolButton(rztlbr1, "btnD", QStringLiteral("删除"), "delete",
                       Bound(this, &TfrmSetAppKey::btnDClick));
  btnReset = AddToolButton(rztlbr1, "btnReset", QStringLiteral("重置"), "reset",
                           Bound(this, &TfrmSetAppKey::btnResetClick));

  using K = TRowsModel::TKind;
  // The column order must match the value order Values produces.
  dsData = new TRowsModel({{QStringLiteral("接口ID(AppKey)")},
                           {QStringLiteral("旺旺帐号")},
                           {QStringLiteral("优先级")},
                           {QStringLiteral("可用状态"), K::Boolean},
                           {QStringLiteral("最后使用日期")},
                           {QStringLiteral("使用次数")},
                           {QStringLiteral("出错总次数")}},
                          this);
  grdAppKeyInfo = new TDataGrid(dsData, this);
  grdAppKeyInfo->setObjectName(QStringLiteral("grdAppKeyInfo"));
  connect(grdAppKeyInfo, &TDataGrid::RowDoubleClicked, this, &TfrmSetAppKey::btnEClick);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(rztlbr1);
  layout->addWidget(grdAppKeyInfo);
  // The timer runs only between showEvent and hideEvent, so a hidden window reads nothing.
  FCounters.setInterval(kCountersMs);
  connect(&FCounters, &QTimer::timeout, this, &TfrmSetAppKey::RefreshCounters);
  // Reads the keys before the window is first shown; -1 is the apiId passed when no key is asked
  // to be current.
  Load(-1);
  TWindowState::Remember(this, QStringLiteral("frmSetAppKey"));
}

TfrmSetAppKey::~TfrmSetAppKey() = default;

void TfrmSetAppKey::showEvent(QShowEvent* event) {
  TWorkWindow::showEvent(event);
  RefreshCounters();
  FCounters.start();
}

void TfrmSetAppKey::hideEvent(QHideEvent* event) {
  FCounters.stop();
  TWorkWindow::hideEvent(event);
}

QVariantList TfrmSetAppKey::Values(const TAppKeyRow& k) {
  return {QString::fromStdString(k.appkey), QString::fromStdString(k.nick), k.Priority,
          k.IsOk, QString::fromStdString(k.LastDate), k.UseCount, k.ErrCount};
}

void TfrmSetAppKey::Load(int32_t apiId) {
  // The version is taken before the read, so a counter write made during the read moves the
  // version again and the next tick shows it.
  FCountersShown = AppKeyCountersVersion();
  std::string error;
  if (!ListAppKeys(*dmData, FRows, &error)) ShowMeg(2, error);
  std::vector<QVariantList> rows;
  int current = -1;
  for (const TAppKeyRow& k : FRows) {
    // The position in rows is also the key's source row in the grid, because both keep FRows'
    // order.
    if (k.apiId == apiId) current = static_cast<int>(rows.size());
    rows.push_back(Values(k));
  }
  dsData->SetRows(std::move(rows));
  if (current >= 0) grdAppKeyInfo->SelectSourceRow(current);
}

void TfrmSetAppKey::RefreshCounters() {
  const uint64_t version = AppKeyCountersVersion();
  // An unchanged version, or no open data module, skips the read.
  if (version == FCountersShown || !dmData) return;
  FCountersShown = version;
  std::vector<TAppKeyRow> keys;
  // A failed read leaves the grid as it was; the next write of the pool tries again.
  if (!ListAppKeys(*dmData, keys)) return;
  // Values are updated in place only if every position holds the same apiId. A key added or
  // deleted elsewhere changes the count or the order, and a full Refresh follows.
  bool sameKeys = keys.size() == FRows.size();
  for (size_t i = 0; sameKeys && i < keys.size(); ++i) sameKeys = keys[i].apiId == FRows[i].apiId;
  if (!sameKeys) {
    Refresh();
    return;
  }
  std::vector<QVariantList> rows;
  for (const TAppKeyRow& k : keys) rows.push_back(Values(k));
  FRows = std::move(keys);
  dsData->UpdateRows(std::move(rows));
}

void TfrmSetAppKey::Refresh() {
  // The current key is remembered by apiId, so it stays current after the reload.
  const TAppKeyRow* current = Current();
  Load(current ? current->apiId : -1);
}

const TAppKeyRow* TfrmSetAppKey::Current() const {
  // Source row, not view row, so the index into FRows still holds when the grid's view order
  // differs from the model's.
  int row = grdAppKeyInfo->CurrentSourceRow();
  return row >= 0 && row < static_cast<int>(FRows.size()) ? &FRows[row] : nullptr;
}

void TfrmSetAppKey::btnAClick() {
  TfrmAddAppKey dialog(this, NewAppKeyRow(), 0);
  // The new key becomes current after the reload.
  if (dialog.exec() == QDialog::Accepted) Load(dialog.Row().apiId);
}

void TfrmSetAppKey::btnEClick() {
  const TAppKeyRow* current = Current();
  if (!current) return;
  TAppKeyRow row;
  std::string secret, error;
  // The key and its stored secret are read afresh. A failed read reloads the list, since the key
  // may no longer be there.
  if (!FindAppKey(*dmData, current->apiId, row, &secret, &error)) {
    ShowMeg(2, error);
    Refresh();
    return;
  }
  TfrmAddAppKey dialog(this, row, 1, secret);
  if (dialog.exec() == QDialog::Accepted) Load(row.apiId);
}

void TfrmSetAppKey::btnDClick() {
  const TAppKeyRow* current = Current();
  if (!current) return;
  // The row itself: one identifier may stand in two rows of an older store.
  const int32_t apiId = current->apiId;
  // Only the copied apiId is used after the question: a RefreshCounters run in between would
  // replace FRows and leave current pointing into the old rows.
  if (!AskMeg("是否确定删除？")) return;
  std::string error;
  if (!DeleteAppKey(*dmData, apiId, &error)) ShowMeg(2, error);
  Refresh();
}

void TfrmSetAppKey::btnResetClick() {
  std::string error;
  // Reset failing still reloads the grid, so it shows what the store holds.
  if (!ResetAppKeyCounters(*dmData, &error)) ShowMeg(2, error);
  Refresh();
}

}  // namespace vistrel
