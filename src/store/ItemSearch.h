#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/Variant.h"

namespace vistrel {

// The item manager's search: each condition counts when its box is ticked and, for the three
// texts and the change date, when the text is not blank. Texts match anywhere in the column, as typed ("%" and "_"
// keep their wildcard meaning, blanks around the text count), without regard to ASCII case.
struct TItemSearch {
  bool ByNum_iid = false;
  std::string Num_iid;
  bool ByTitle = false;
  std::string Title;
  bool ByItemTag = false;
  std::string ItemTag;
  bool ByImgA = false;
  bool ImgAOk = true;  // "已下载"; false: "未下载"
  bool ByImgB = false;
  bool ImgBOk = true;
  // Items with a change recorded at or after this time ("yyyy-MM-dd", or a full time).
  bool ByChangedSince = false;
  std::string ChangedSince;
};

// The order of a search's rows: by one column and then by ItemID, or by ItemID alone when
// Column is empty.
struct TItemOrder {
  std::string Column;
  bool Descending = false;
};

// A search as SQL: the FROM and WHERE part of a select over tItem (alias `t`), and the values
// of its named parameters. User text only ever travels in the parameters.
struct TItemSearchSql {
  std::string From;
  std::vector<std::pair<std::string, TVariant>> Params;
  // The title condition is answered by the title index (joined as `f`).
  bool TitleIndexed = false;
  // The expression of the row number to page by: f.rowid with the index, else t.ItemID.
  std::string KeyColumn = "t.ItemID";
  // When the title index alone answers the search: the FROM and WHERE part over it (alias
  // `f`, the item's number its rowid) with the same parameters; empty otherwise.
  std::string IndexFrom;
};

TItemSearchSql ItemSearchSql(const TItemSearch& search);

// The query of the title index that finds every title matching the LIKE pattern "%text%": the
// runs of three or more characters between wildcards, each as a phrase, all required. Empty
// when no run is that long: the index cannot narrow such a pattern.
std::string TitleIndexQuery(const std::string& text);

}  // namespace vistrel
