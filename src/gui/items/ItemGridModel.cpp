/*
 * Backs the item grid with a table model over a TItemPager, which holds the whole search result as
 * item ids. Row values are read one page of kPageRows rows at a time into FPages, a
 * most-recently-used list of at most kCachedPages pages, and the late columns are read only when
 * one of their cells is asked for. data() and Text() go through Value(), which prefers the held
 * edit of FPendingRow over the cached page. setData() collects one row's edits in FPending, and
 * settles that row before taking a change in another row; SubmitRow writes them in one update and
 * drops the row's page so it is read again. Reopen, sort and large deletions reset the model and
 * drop all held pages.
 */
#include "gui/items/ItemGridModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <unordered_set>

#include "core/MyComm.h"
#include "core/dmData.h"
#include "download/PictureNames.h"
#include "gui/items/ThumbnailLoader.h"
#include "store/ItemColumns.h"
#include "store/ItemRows.h"

namespace vistrel {

// Built once, on the first call. Entries 0 and 54 have empty fields because the model fills those
// cells itself rather than taking them from tItem. Inserting an entry shifts every index after it,
// and the constructor asserts that the last index still equals kLastChangeColumn.
const std::vector<TItemGridModel::TColumn>& TItemGridModel::Columns() {
  static const std::vector<TColumn> columns = {
      {"", "主图", false},
      {"title", "宝贝名称", true},
      {"num_iid", "数字ID", true},
      {"cid", "宝贝类目", false},
      {"seller_cids", "店铺类目", false},
      {"stuff_status", "新旧程度", true},
      {"location_state", "商品所在地|省", true},
      {"location_city", "商品所在地|城市", true},
      {"item_type", "出售方式", true},
      {"price", "宝贝价格", true},
      {"auction_increment", "加价幅度", true},
      {"num", "宝贝数量", true},
      {"valid_thru", "有效期", true},
      {"freight_payer", "运费承担", true},
      {"post_fee", "运输费用|平邮", true},
      {"ems_fee", "运输费用|EMS", true},
      {"express_fee", "运输费用|快递", true},
      {"has_invoice", "是否有发票", true},
      {"has_warranty", "是否有保修", true},
      {"approve_status", "放入仓库", true},
      {"has_showcase", "橱窗推荐", true},
      {"list_time", "开始时间", true},
      {"description", "宝贝描述", false},
      {"cateProps", "宝贝属性", false},
      {"postage_id", "邮费模版ID", true},
      {"has_discount", "会员打折", true},
      {"modified", "修改时间", true},
      {"upload_fail_msg", "上传状态", true},
      {"picture_status", "图片状态", false},
      {"auction_point", "返点比例", true},
      {"picture", "新图片", false},
      {"video", "视频", false},
      {"skuProps", "销售属性组合", false},
      {"inputPids", "用户输入ID串", false},
      {"inputValues", "用户输入名-值对", false},
      {"outer_id", "商家编码", true},
      {"propAlias", "销售属性别名", false},
      {"auto_fill", "代充类型", true},
      {"local_cid", "本地ID", true},
      {"navigation_type", "宝贝分类", true},
      {"user_name", "账户名称", true},
      {"syncStatus", "宝贝状态", true},
      {"is_lighting_consigment", "闪电发货", true},
      {"is_xinpin", "新品", true},
      {"foodparame", "食品专项", false},
      {"features", "尺码库", false},
      {"global_stock_type", "库存类型", true},
      {"sub_stock_type", "库存计数", true},
      {"sell_promise", "退换货承诺", false},
      {"item_size", "物流体积", true},
      {"item_weight", "物流重量", true},
      {"IsimgAOk", "图片下载情况|商品图片", true},
      {"IsimgBOk", "图片下载情况|属性图片", true},
      {"ItemTag", "用户标识", true},
      {"", "最近变动", false},
  };
  return columns;
}

namespace {

// The pager gets every field in grid order, empty ones included, so a row's Values can be indexed
// by grid column (see Value).
std::vector<std::string> FieldsOf(const std::vector<TItemGridModel::TColumn>& columns) {
  std::vector<std::string> fields;
  for (const auto& c : columns) fields.emplace_back(c.Field);
  return fields;
}

// The picture and last-change columns (empty fields), num_iid and the image download flags are
// never editable, even in edit mode.
bool ReadOnlyField(const std::string& field) {
  return field.empty() || field == "num_iid" || field == "IsimgAOk" || field == "IsimgBOk";
}

// Always two decimals: 12.5 shows as "12.50".
QString MoneyText(const TVariant& v) { return QString::number(v.AsDouble(), 'f', 2); }

// A title as one phrase: "运输费用|平邮" reads "运输费用平邮".
std::string Caption(std::string title) {
  std::erase(title, '|');
  return title;
}

// NULL shows as empty text. Reals use up to 15 significant digits in 'g' form, so 3.0 shows as "3"
// and 0.1 as "0.1", without a long binary tail.
QString PlainText(const TVariant& v) {
  if (v.IsNull()) return {};
  if (v.IsReal()) return QString::number(v.AsDouble(), 'g', 15);
  return QString::fromStdString(v.AsString());
}

}  // namespace

TItemGridModel::TItemGridModel(TdmData& data, QObject* parent)
    : QAbstractTableModel(parent),
      FData(data),
      FPager(std::make_unique<TItemPager>(data, FieldsOf(Columns()))),
      FThumbnails(new TThumbnailLoader(kThumbSize, this)) {
  // Q_ASSERT only checks in debug builds; it catches a column added to or removed from Columns()
  // without updating kLastChangeColumn.
  Q_ASSERT(Columns().size() == kLastChangeColumn + 1);
  // FKinds runs parallel to Columns(), so FKinds[column] describes Columns()[column]. A null entry
  // means no known kind, and every use checks for null.
  for (const auto& c : Columns()) FKinds.push_back(FindItemColumn(c.Field));
  // Without MyComm the path stays empty, and PictureFile then gives an empty name for every row.
  if (MyComm) FPicturePath = QString::fromStdString(MyComm->ImageItemPath());
  // Each loaded thumbnail repaints the whole picture column (OnThumbnail).
  connect(FThumbnails, &TThumbnailLoader::Loaded, this, &TItemGridModel::OnThumbnail);
}

TItemGridModel::~TItemGridModel() = default;

// The search is stored so that a later sort can reopen it. Success is judged only by LastError,
// which Reopen copies from the pager.
bool TItemGridModel::Search(const TItemSearch& search) {
  FSearch = search;
  Reopen();
  return FLastError.empty();
}

// Everything happens inside one model reset. Cached pages and any held edits are thrown away
// unwritten, then the pager opens the stored search in FOrder.
void TItemGridModel::Reopen() {
  beginResetModel();
  DropPages();
  FPending.clear();
  FPendingRow = -1;
  FOpen = FPager->Open(FSearch, FOrder);
  FLastError = FPager->LastError();
  endResetModel();
}

void TItemGridModel::DropPages() { FPages.clear(); }

bool TItemGridModel::IsSortable(int column) const {
  return column >= 0 && column < int(Columns().size()) && Columns()[column].Sortable;
}

// Every cell is reported as changed, because flags(), and with them the editors and check boxes,
// depend on FEditable.
void TItemGridModel::SetEditable(bool editable) {
  if (FEditable == editable) return;
  FEditable = editable;
  if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TItemGridModel::rowCount(const QModelIndex& parent) const {
  // The count covers the whole result, even though values are held only for the cached pages.
  return parent.isValid() ? 0 : static_cast<int>(FPager->Count());
}

int TItemGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Columns().size());
}

long long TItemGridModel::ItemIdAt(int row) const {
  // A negative row gives -1 without asking the pager.
  return row >= 0 ? FPager->IdAt(static_cast<size_t>(row)) : -1;
}

int TItemGridModel::RowOf(long long itemId) const {
  return static_cast<int>(FPager->RowOf(itemId));
}

const std::vector<long long>& TItemGridModel::ItemIds() const { return FPager->Ids(); }

// FPages is mutable, so this const reader fills and reorders the cache.
const TItemGridRow* TItemGridModel::Row(int row, bool late) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  // With 25 rows a page, row 60 is on page 2, which covers rows 50 to 74; its offset is 60 - 50 =
  // 10.
  const int page = row / kPageRows;
  auto it = std::find_if(FPages.begin(), FPages.end(), [&](auto& p) { return p.first == page; });
  if (it == FPages.end()) {
    const size_t first = static_cast<size_t>(page) * kPageRows;
    const auto& all = FPager->Ids();
    // The last page may be short: with 60 ids, page 2 holds only rows 50 to 59.
    const size_t last = std::min(all.size(), first + kPageRows);
    std::vector<long long> ids(all.begin() + first, all.begin() + last);
    std::vector<TItemGridRow> read;
    FPager->ReadRows(ids, read);
    // Rows line up with the ids; one deleted meanwhile stays an empty row.
    std::vector<TItemGridRow> rows(ids.size());
    size_t k = 0;
    // The merge walks read and ids together, so it pairs a read row with an id only when the pager
    // returns rows in the ids' order; unmatched ids get a row holding just the id.
    for (size_t i = 0; i < ids.size(); ++i) {
      if (k < read.size() && read[k].ItemID == ids[i])
        rows[i] = std::move(read[k++]);
      else
        rows[i].ItemID = ids[i];
    }
    FPages.emplace_front(page, std::move(rows));
    // At most kCachedPages pages (24 × 25 = 600 rows) stay held; the page at the back, used least
    // recently, is dropped.
    if (FPages.size() > kCachedPages) FPages.pop_back();
    it = FPages.begin();
  } else if (it != FPages.begin()) {
    // splice relinks the node without copying its rows, and the iterator stays valid at its new
    // place.
    FPages.splice(FPages.begin(), FPages, it);
    it = FPages.begin();
  }
  const size_t offset = static_cast<size_t>(row - page * kPageRows);
  // A short last page can leave an offset with no row, so this returns null instead of reading
  // past the end.
  if (offset >= it->second.size()) return nullptr;
  // The late columns are read once, for the whole page; the asked row's LateRead flag decides
  // whether that read is still needed.
  if (late && !it->second[offset].LateRead) FPager->ReadLate(it->second);
  return &it->second[offset];
}

const TVariant* TItemGridModel::Value(int row, int column) const {
  // A held edit of the row being edited wins over the stored value, so an unwritten change still
  // shows in its cell.
  if (row == FPendingRow) {
    auto p = FPending.find(column);
    if (p != FPending.end()) return &p->second;
  }
  // Only late columns make Row read the page's long texts, so showing short columns never triggers
  // that read.
  const TItemGridRow* r = Row(row, FPager->IsLate(static_cast<size_t>(column)));
  // Column 0, the picture, never yields a value.
  if (!r || column <= 0 || column >= int(r->Values.size())) return nullptr;
  // The pager reads the grid's columns, the picture's as NULL.
  return &r->Values[column];
}

QString TItemGridModel::Text(int row, int column) const {
  const TVariant* v = Value(row, column);
  if (!v || v->IsNull()) return {};
  // Money columns always show two decimals; every other kind goes through PlainText.
  const TItemColumn* kind = FKinds[column];
  if (kind && kind->Kind == TItemColumnKind::Money) return MoneyText(*v);
  return PlainText(*v);
}

QString TItemGridModel::PictureFile(const TItemGridRow& row) const {
  // Without a stored picture name or a picture folder there is no file, and the loader is asked
  // for an empty name.
  if (row.Picture.empty() || FPicturePath.isEmpty()) return {};
  return QString::fromStdString(ItemImageFileName(FPicturePath.toStdString(), row.Picture));
}

QVariant TItemGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row(), column = index.column();
  if (column == kPictureColumn) {
    if (role == Qt::DecorationRole) {
      const TItemGridRow* r = Row(row);
      // The loader answers at once with whatever it holds. A thumbnail it loads later arrives
      // through Loaded, and OnThumbnail then repaints the column.
      return r ? QVariant(FThumbnails->Thumbnail(PictureFile(*r))) : QVariant();
    }
    if (role == Qt::SizeHintRole) return QSize(kThumbSize + 4, kThumbSize + 4);
    return {};
  }
  if (column == kLastChangeColumn) {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const TItemGridRow* r = Row(row);
    return r ? QVariant(QString::fromStdString(r->LastChange)) : QVariant();
  }
  const TItemColumn* kind = FKinds[column];
  // Yes/no columns show no text, only the check state below.
  const bool yesNo = kind && kind->Kind == TItemColumnKind::YesNo;
  switch (role) {
    case Qt::DisplayRole:
      return yesNo ? QVariant() : QVariant(Text(row, column));
    case Qt::EditRole: {
      // Memo columns are held shortened in the row, so the editor gets the full stored text from
      // the store. The row being edited uses Text instead, so a held value is not replaced by the
      // stored one.
      if (kind && kind->Kind == TItemColumnKind::Memo && row != FPendingRow)
        return FullText(row, Columns()[column].Field);
      return Text(row, column);
    }
    case Qt::CheckStateRole: {
      if (!yesNo) return {};
      const TVariant* v = Value(row, column);
      return v && v->AsBool() ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
      // Money, real and integer columns are right-aligned, so the digits line up.
      if (kind && (kind->Kind == TItemColumnKind::Money || kind->Kind == TItemColumnKind::Real ||
                   kind->Kind == TItemColumnKind::Integer))
        return int(Qt::AlignRight | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

// Reads one value straight from the store on each call, bypassing the page cache. A failed read
// gives empty text.
QString TItemGridModel::FullText(int row, const char* field) const {
  TVariant v;
  TItemRows rows(FData);
  if (!rows.ReadItemValue(ItemIdAt(row), field, v)) return {};
  return PlainText(v);
}

QVariant TItemGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows are numbered from 1 in the vertical header.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  return QString::fromUtf8(Columns()[section].Title);
}

Qt::ItemFlags TItemGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const std::string field = Columns()[index.column()].Field;
  if (!FEditable || ReadOnlyField(field)) return f;
  const TItemColumn* kind = FKinds[index.column()];
  // Yes/no columns get a check box instead of a text editor.
  if (kind && kind->Kind == TItemColumnKind::YesNo) return f | Qt::ItemIsUserCheckable;
  return f | Qt::ItemIsEditable;
}

bool TItemGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // flags() already refuses cells outside edit mode and the read-only fields, so those are
  // rejected here too.
  if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
    return false;
  const int row = index.row(), column = index.column();
  const TItemColumn* kind = FKinds[column];
  if (!kind) return false;
  TVariant stored;
  if (role == Qt::CheckStateRole) {
    // A check box is stored as 1 or 0.
    stored = value.toInt() == Qt::Checked ? 1 : 0;
  } else if (role == Qt::EditRole) {
    std::string error;
    // The text is converted to the column's kind. On failure the message names the column without
    // '|'; for example, the 运输费用|平邮 column reads "运输费用平邮".
    if (!ItemValueFromText(*kind, value.toString().toStdString(), stored, error)) {
      Q_EMIT ErrorOccurred(QString::fromStdString("“" + Caption(Columns()[column].Title) +
                                                  "”的值“" + value.toString().toStdString() + "”" +
                                                  error + "，未保存。"));
      return false;
    }
  } else {
    return false;
  }
  // A change in another row first settles the held row, through the settler if one is set and
  // through SubmitRow otherwise. If that fails, the new change is refused and the old row stays
  // held.
  if (FPendingRow != row && FPendingRow >= 0) {
    const int held = FPendingRow;
    if (FSettle ? !FSettle() : !SubmitRow()) {
      // With a settler set, no message is raised here.
      if (!FSettle)
        Q_EMIT ErrorOccurred(
            QString::fromStdString(RowName(held) + "的修改未能保存：" + FLastError +
                                   "。修改仍保留在表格中，离开其他行或操作时会再次保存。"));
      return false;
    }
  }
  FPendingRow = row;
  // A second edit of the same column replaces the held value. FPending is ordered by column, so
  // SubmitRow writes the fields in column order.
  FPending[column] = stored;
  Q_EMIT dataChanged(index, index);
  return true;
}

bool TItemGridModel::SubmitRow() {
  // When no row is held, there is nothing to write, and that counts as success.
  if (FPendingRow < 0) return true;
  const int row = FPendingRow;
  std::vector<std::pair<std::string, TVariant>> values;
  // Column numbers are turned into tItem field names for the update.
  for (const auto& [column, value] : FPending) values.emplace_back(Columns()[column].Field, value);
  TItemRows rows(FData);
  if (!rows.UpdateItemRow(ItemIdAt(row), values)) {
    // The typed values stay: the seller may write them again or drop them.
    FLastError = rows.LastError();
    return false;
  }
  FLastError.clear();
  FPending.clear();
  FPendingRow = -1;
  // The page is read again, so the row shows what the store holds.
  const int page = row / kPageRows;
  // Only the edited row's page is dropped; the next paint reads it again from the store.
  FPages.remove_if([&](const auto& p) { return p.first == page; });
  Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
  return true;
}

std::string TItemGridModel::RowName(int row) const {
  // The title comes from Text, so a held but unwritten title is used. num_iid is read from the
  // store.
  const std::string title = Text(row, kTitleColumn).toStdString();
  return "宝贝“" + title + "”（数字ID " + FullText(row, "num_iid").toStdString() + "）";
}

void TItemGridModel::RevertRow() {
  if (FPendingRow < 0) return;
  const int row = FPendingRow;
  FPending.clear();
  FPendingRow = -1;
  // The row is repainted so its stored values show again.
  Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool TItemGridModel::DeleteRows(std::vector<int> rows) {
  // Sorting, removing duplicates and dropping out-of-range rows turns [5, 3, 5, 99] with 10 rows
  // into [3, 5].
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::erase_if(rows, [&](int r) { return r < 0 || r >= rowCount(); });
  if (rows.empty()) return true;
  std::vector<long long> ids;
  // Ids are taken before any row is removed, while the row numbers still match the pager.
  for (int r : rows) ids.push_back(ItemIdAt(r));
  // If the held row is among the deleted ones, its edits are dropped. Another held row stays and
  // is renumbered below.
  if (std::find(rows.begin(), rows.end(), FPendingRow) != rows.end()) RevertRow();
  TItemRows store(FData);
  if (!store.DeleteItemRows(ids)) {
    FLastError = store.LastError();
    return false;
  }
  FLastError.clear();
  // Runs of neighbouring rows go at once; many scattered rows (all ticked but a few) as a new
  // reading of the rows, which a view takes far faster than thousands of removals.
  std::vector<std::pair<int, int>> runs;
  // Rows 3, 4, 5 and 9 make the runs (3, 5) and (9, 9).
  for (int r : rows) {
    if (!runs.empty() && runs.back().second + 1 == r)
      runs.back().second = r;
    else
      runs.emplace_back(r, r);
  }
  const std::unordered_set<long long> gone(ids.begin(), ids.end());
  DropPages();
  // Beyond kMaxRemovedRuns (64) runs, one reset replaces the removals. The reset also drops held
  // edits of a row that was not deleted.
  if (runs.size() > kMaxRemovedRuns) {
    beginResetModel();
    FPager->Remove(gone);
    FPending.clear();
    FPendingRow = -1;
    endResetModel();
    return true;
  }
  // Back to front, so the earlier row numbers still hold.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    beginRemoveRows({}, it->first, it->second);
    std::unordered_set<long long> run;
    // Back-to-front order keeps this run's row numbers valid, because only later rows have been
    // removed so far.
    for (int r = it->first; r <= it->second; ++r) run.insert(ItemIdAt(r));
    FPager->Remove(run);
    // A held row after the run moves up by the run's length: held row 12 after removing run 3..5
    // becomes 9.
    if (FPendingRow > it->second) FPendingRow -= it->second - it->first + 1;
    endRemoveRows();
  }
  return true;
}

int TItemGridModel::FindRow(const QString& text, int from, int to) {
  // Negative bounds are clamped to 0 before the pager searches.
  const long long row = FPager->FindText(text.toStdString(), static_cast<size_t>(std::max(from, 0)),
                                         static_cast<size_t>(std::max(to, 0)));
  // A failed search is recognised only by the pager's LastError being non-empty.
  if (!FPager->LastError().empty()) {
    FLastError = FPager->LastError();
    Q_EMIT ErrorOccurred(QStringLiteral("查找“%1”失败：%2")
                             .arg(text, QString::fromStdString(FLastError)));
    return kFindFailed;
  }
  return static_cast<int>(row);
}

int TItemGridModel::HeldRows() const {
  int n = 0;
  // The sum of the cached pages' sizes, so at most 600 rows.
  for (const auto& p : FPages) n += static_cast<int>(p.second.size());
  return n;
}

void TItemGridModel::sort(int column, Qt::SortOrder order) {
  // A re-read would drop held changes; the grid writes or drops them first.
  if (!IsSortable(column) || (FOpen && FPendingRow >= 0)) return;
  FOrder.Column = Columns()[column].Field;
  FOrder.Descending = order == Qt::DescendingOrder;
  // Once open, the stored search is read again in the new order.
  if (FOpen) Reopen();
}

void TItemGridModel::OnThumbnail() {
  // Only the decoration role changes, so views need not re-read text.
  if (rowCount() > 0)
    Q_EMIT dataChanged(index(0, kPictureColumn), index(rowCount() - 1, kPictureColumn),
                       {Qt::DecorationRole});
}

}  // namespace vistrel
