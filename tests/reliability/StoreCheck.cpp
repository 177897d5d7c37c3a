/*
 * Inspects what a run left on disk: a SQLite store's integrity and per-item picture completeness,
 * the line count of a UTF-16LE export, and which files under a folder hold a given text. Each call
 * reads afresh, and no state is kept between calls.
 */
#include "StoreCheck.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "support/TempDir.h"

namespace vistrel::test {

TStoreState ReadStoreState(const std::filesystem::path& dataFile, int pictureRows) {
  TStoreState state;
  SQLite::Database db(dataFile.string(), SQLite::OPEN_READWRITE);
  state.Integrity = db.execAndGet("PRAGMA integrity_check").getString();
  SQLite::Statement q(db,
                      "select t.num_iid, t.IsimgAOk, t.IsimgBOk, (select count(*) from tImgInfo "
                      "p where p.num_iid=t.num_iid) from tItem t");
  while (q.executeStep()) {
    ++state.Items;
    const int rows = q.getColumn(3).getInt();
    // With pictureRows 3, an item with 0 or 3 rows is not partial, while 1 or 2 rows is; every row
    // adds to Items.
    if (rows != 0 && rows != pictureRows) state.PartialItems.push_back(q.getColumn(0).getString());
    if (q.getColumn(1).getInt() && q.getColumn(2).getInt() && rows == pictureRows)
      ++state.CompleteItems;
  }
  return state;
}

int CountExportLines(const std::filesystem::path& file) {
  const std::string bytes = ReadFile(file);
  // Returns -1 unless the file starts with the FF FE byte-order mark and has an even length.
  if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0 || bytes.size() % 2 != 0) return -1;
  int lines = 0;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    if (bytes[i] == '\n' && bytes[i + 1] == '\0') ++lines;
  // A file holding only the mark counts as finished, with 0 lines.
  const bool finished = bytes.size() == 2 || bytes.compare(bytes.size() - 2, 2, "\n\0", 2) == 0;
  return finished ? lines : -1;
}

std::vector<std::filesystem::path> FilesHolding(const std::filesystem::path& folder,
                                                const std::string& text) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  // An error opening or advancing the walk ends it, and the matches found so far are returned.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    if (ReadFile(it->path()).find(text) != std::string::npos) found.push_back(it->path());
  }
  return found;
}

}  // namespace vistrel::test
