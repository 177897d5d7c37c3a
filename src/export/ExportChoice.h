#pragma once
#include <string>
#include <vector>

#include "export/ItemExpentList.h"

namespace vistrel {

// A choice of stored items for an export (all of them, those of one tag, or a list of
// identifiers), handed to a job list in portions: a long choice never sits in memory whole.
// Main thread only (it reads the store). Nothing raises: a store that cannot be read gives -1,
// with the reason in LastError().
class TExportChoice {
 public:
  static TExportChoice All();
  static TExportChoice Tag(const std::string& tag);
  // Each identifier once, in the order first named.
  static TExportChoice Ids(std::vector<std::string> ids);

  // How many stored items the choice holds; -1 when the store cannot be read.
  int Count();
  // Makes the records of the next portion, as the item manager makes them, and hands them to
  // the list; answers how many rows or identifiers it used (0 when the choice is used up), or
  // -1 when the store cannot be read (the records read before that are handed over).
  int FeedNext(TItemExpentList& list, int portion = 200);
  // Identifiers of the list that are not in the store, as FeedNext met them.
  const std::vector<std::string>& Missing() const { return FMissing; }
  // Why the last Count or FeedNext answered -1.
  const std::string& LastError() const { return FLastError; }

 private:
  enum class TKind { All, Tag, Ids };
  TKind FKind = TKind::All;
  std::string FTag;
  std::vector<std::string> FIds;
  size_t FNextId = 0;         // list position of the next identifier
  long long FLastItemID = 0;  // the last row handed over, for All and Tag
  std::vector<std::string> FMissing;
  std::string FLastError;
};

}  // namespace vistrel
