#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/ItemPager.h"
#include "store/ItemSearch.h"

namespace vistrel {

class TdmData;
class TThumbnailLoader;
struct TItemColumn;

// The item manager's rows of tItem as a table: a search reads the row numbers of its whole
// result (TItemPager), so every row is there at once (Ctrl+End goes to the last), the values of
// a few pages of rows around the shown ones are kept, the late columns (long texts; see
// TItemPager) of a page only once one of their cells there is asked for, and sorting re-reads
// the search in the new order. In edit mode changes of one row are
// held until the row is left (SubmitRow) and then written together; they are held until the
// store takes them or the seller drops them.
class TItemGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct TColumn {
    const char* Field;  // tItem column; empty for the picture
    const char* Title;  // "Group|Name" for a two-level title
    bool Sortable;
  };
  // The grid's columns in order: the picture, the item's columns, then the newest change.
  static const std::vector<TColumn>& Columns();
  static constexpr int kPictureColumn = 0;
  static constexpr int kTitleColumn = 1;
  // "最近变动": the item's newest change in a line (ChangeSummary); no column of tItem.
  static constexpr int kLastChangeColumn = 54;
  // Rows per page of values (about a screen).
  static constexpr int kPageRows = 25;
  static constexpr int kCachedPages = 24;
  // Pixels of a thumbnail.
  static constexpr int kThumbSize = 36;

  explicit TItemGridModel(TdmData& data, QObject* parent = nullptr);
  ~TItemGridModel() override;

  // Runs a search in the current order; false, with LastError, when the store cannot be read.
  // Held changes must be written or dropped first (SubmitRow, RevertRow): the rows are read anew.
  bool Search(const TItemSearch& search);
  // True after a search (the grid holds a result, maybe empty).
  bool IsOpen() const { return FOpen; }
  bool IsSortable(int column) const;
  void SetEditable(bool editable);
  bool Editable() const { return FEditable; }

  long long ItemIdAt(int row) const;
  // The row of the item; -1 when the result does not hold it.
  int RowOf(long long itemId) const;
  // The items of the whole result, in its order.
  const std::vector<long long>& ItemIds() const;
  // The whole stored value of a row's column (a row keeps long texts shortened).
  QString FullText(int row, const char* field) const;

  // Writes the held changes of the row being edited; false, with LastError, when the store
  // refuses them: they stay held and shown in their row until a later write or RevertRow.
  bool SubmitRow();
  // What writes or drops the held changes of one row before a change of another is taken:
  // true when they were written or dropped. The grid asks the seller; without a settler they are
  // written, or the change is refused and ErrorOccurred says why.
  void SetRowSettler(std::function<bool()> settle) { FSettle = std::move(settle); }
  int PendingRow() const { return FPendingRow; }
  void RevertRow();
  // "宝贝“title”（数字ID num_iid）", naming a row in messages.
  std::string RowName(int row) const;
  // Deletes the rows from the store and the grid; false, with LastError, when the store refuses.
  bool DeleteRows(std::vector<int> rows);

  // The first row from `from` up to (not including) `to` with a shown value containing `text`
  // (long texts as shown, shortened); -1 when none there. The store answers, for rows whose
  // values were never read too. kFindFailed when the store cannot be read: ErrorOccurred says
  // why.
  static constexpr int kFindFailed = -2;
  int FindRow(const QString& text, int from, int to);

  // Rows whose values are held now (for the benchmark: the model never holds them all).
  int HeldRows() const;
  TThumbnailLoader* Thumbnails() const { return FThumbnails; }
  const std::string& LastError() const { return FLastError; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  void sort(int column, Qt::SortOrder order) override;

 Q_SIGNALS:
  // A change was refused; the text says which value and why, for the seller.
  void ErrorOccurred(const QString& message);

 private:
  // Removals of scattered rows beyond which a deletion reads the rows anew.
  static constexpr size_t kMaxRemovedRuns = 64;
  // The row's values; with `late`, its late columns' too (read for its whole page).
  const TItemGridRow* Row(int row, bool late = false) const;
  const TVariant* Value(int row, int column) const;
  QString Text(int row, int column) const;
  QString PictureFile(const TItemGridRow& row) const;
  void Reopen();
  void DropPages();
  void OnThumbnail();

  TdmData& FData;
  std::unique_ptr<TItemPager> FPager;
  TItemSearch FSearch;
  TItemOrder FOrder;
  bool FOpen = false;
  bool FEditable = false;
  // Pages of row values by page number, the most recently used first.
  mutable std::list<std::pair<int, std::vector<TItemGridRow>>> FPages;
  // The row being edited and its changed columns.
  int FPendingRow = -1;
  std::map<int, TVariant> FPending;
  std::function<bool()> FSettle;
  std::vector<const TItemColumn*> FKinds;  // per column; none for the picture
  TThumbnailLoader* FThumbnails;
  QString FPicturePath;
  std::string FLastError;
};

}  // namespace vistrel
