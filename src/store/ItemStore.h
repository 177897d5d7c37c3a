#pragma once
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "store/ItemAdd.h"

namespace vistrel {

class TdmData;
class TItem;
class TItemImg;
class TPropImg;
class TQuery;
class TDecsImage;

// A stored item as the item list shows it, with the number of its picture rows.
struct TStoredItem {
  int ItemID = 0;
  std::string num_iid, title, ItemTag, LoadTime;
  std::string price;  // money as text ("12.5"); empty when none is stored
  bool IsimgAOk = false, IsimgBOk = false;
  int ItemPictures = 0, PropPictures = 0, DescPictures = 0;
};

// A recorded download of a description picture: its address and its file in the picture folder.
struct TDescImgFile {
  std::string Url;
  std::string FileName;
};

// What a download writes into the database: the item row, its picture rows, its description
// and the record of each downloaded description picture. Runs over the data module's scratch
// queries, so use it on the main thread only (workers go through the MainThread dispatcher).
// No operation raises: a database failure gives the failure answer, with its reason in
// LastError().
//
//   TItemStore store(*dmData);
//   int itemId = store.SaveItem(item, itemAdd);
class TItemStore {
 public:
  using TNowFunc = std::function<TDateTime()>;

  explicit TItemStore(TdmData& data) : FData(data) {}

  // Inserts or updates the row of `Item.num_iid` (an empty `ItemAdd.ItemTag` keeps the stored
  // row's tag) and, when `ItemAdd.IsimgAOk` or
  // `ItemAdd.ImgAPassed`, replaces the item's picture rows of both types. Everything is written in
  // one transaction: on any failure every row stays as it was and the answer is -1; otherwise the
  // row's ItemID. Saving over a stored row first records in tItemChange each followed value that
  // differs (ItemChanges.h), and lifts the item's mark of being gone from the platform.
  int SaveItem(TItem& Item, const tItemAdd& ItemAdd);

  // Appends the item's main pictures (type 0) / property pictures (type 1) to tImgInfo and
  // fills the item's in-memory picture texts. False when the item has no picture, or on a
  // database failure (rows written before it stay).
  bool SaveItemImgList(int ItemID, TItem& Item);
  bool SavPropImgList(int ItemID, TItem& Item);

  // Deletes the item's picture rows of one type; answers true, or false on a database failure.
  bool DelItemImg(const std::string& num_iid, int ImgType);

  // One entry of the upload assistants' picture list.
  static std::string GetItemPicture(const TItemImg& ItemImg, bool AddUrl);
  static std::string GetPropPicture(const TPropImg& PropImg, bool AddUrl);
  // The SKU text of tItem.skuProps: "price:quantity:outer_id:properties;" per SKU.
  static std::string SkuPropsText(const TItem& Item);

  // Replaces the stored description; false when the item is not stored (LastError empty) or on
  // a database failure.
  bool SaveDecs(const std::string& num_iid, const std::string& Decs);

  // Runs `writes` in one transaction (nested in one already open), so that the rows of several
  // writes reach the file in one commit; a write that fails leaves the others. When `writes`
  // throws, none of them stays and the exception passes through.
  void WriteTogether(const std::function<void()>& writes);

  // The newest recorded download of the description picture `Url`, if no more than `DIff`
  // days old: true and its `FileName`. Otherwise false and `FileName` unchanged.
  bool ImageExists(const std::string& Url, std::string& FileName, int DIff);

  // The description pictures recorded for the item; false, with the list left empty, when
  // the table cannot be read.
  bool GetDecsImageList(const std::string& num_iid, std::vector<TDescImgFile>& List);

  // Records (or renews) the download of `DecsImage.Url` for `DecsImage.num_iid`, dated now.
  bool SaveDecsImage(const TDecsImage& DecsImage);
  // Records for `DecsImage.num_iid` the reused download `DecsImage.FileName` of its Url, dated
  // as that download, so the item finds the picture on export while the reuse window still
  // counts from the real fetch, whichever download of the address is the newest now. False,
  // with the reason, when no row names that file any more.
  bool SaveReusedDecsImage(const TDecsImage& DecsImage);

  // The stored items (only those of `tag` when given) in the order they were first stored.
  // False, with the reason, when the store cannot be read.
  bool ListItems(const std::optional<std::string>& tag, std::vector<TStoredItem>& items,
                 std::string* error = nullptr);

  // The clock of the reuse window and of the recorded download times; empty means the real
  // local time. Process-wide, main thread only (tests move it).
  static void SetNow(TNowFunc now);
  static TDateTime Now();

  // Why the last operation failed; empty after one that succeeded.
  const std::string& LastError() const { return FLastError; }

 private:
  // Runs `body` (which may raise on a database failure) as a public operation does: false,
  // with the reason in FLastError, when it raised.
  template <class F>
  bool Guarded(F&& body) {
    FLastError.clear();
    try {
      return body();
    } catch (const std::exception& e) {
      FLastError = e.what();
      return false;
    }
  }

  // These raise on a database failure, for the callers above to catch.
  bool AppendImgRows(int ItemID, TItem& Item, int ImgType);
  void DeleteImgRows(const std::string& num_iid, int ImgType);
  // Opens on `q` the recorded downloads of `Url`, newest first; false when there is none.
  static bool OpenNewestDescImage(TQuery& q, const std::string& Url);
  // Opens on `q` the row of `DecsImage`'s item and address: true when it exists; otherwise
  // false, with a new row appended and keyed.
  static bool OpenDescImageRow(TQuery& q, const TDecsImage& DecsImage);

  TdmData& FData;
  std::string FLastError;
};

}  // namespace vistrel
