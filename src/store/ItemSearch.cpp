#include "store/ItemSearch.h"

#include "core/CommonFuncs.h"

namespace vistrel {
namespace {

// The index holds trigrams of characters, not bytes.
size_t CodePoints(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string Phrase(const std::string& run) {
  std::string quoted = "\"";
  for (char c : run) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string TitleIndexQuery(const std::string& text) {
  std::string query, run;
  auto flush = [&] {
    if (CodePoints(run) >= 3) query += (query.empty() ? "" : " AND ") + Phrase(run);
    run.clear();
  };
  for (char c : text) {
    if (c == '%' || c == '_')
      flush();
    else
      run += c;
  }
  flush();
  return query;
}

TItemSearchSql ItemSearchSql(const TItemSearch& s) {
  TItemSearchSql sql;
  std::string where = " WHERE 1=1";
  auto like = [&](const char* column, const char* param, const std::string& text) {
    where += std::string(" AND t.") + column + " LIKE :" + param;
    sql.Params.emplace_back(param, "%" + text + "%");
  };
  if (s.ByNum_iid && !TrimStr(s.Num_iid).empty()) like("num_iid", "num_iid", s.Num_iid);
  if (s.ByTitle && !TrimStr(s.Title).empty()) {
    // The index narrows the candidates; the LIKE on the row itself decides, so matching is
    // exactly the scan's.
    const std::string index = TitleIndexQuery(s.Title);
    if (!index.empty()) {
      sql.TitleIndexed = true;
      sql.KeyColumn = "f.rowid";
      where += " AND f.tItemTitle MATCH :title_index";
      sql.Params.emplace_back("title_index", index);
    }
    like("title", "title", s.Title);
  }
  if (s.ByItemTag && !TrimStr(s.ItemTag).empty()) like("ItemTag", "tag", s.ItemTag);
  if (s.ByImgA) where += s.ImgAOk ? " AND t.IsimgAOk<>0" : " AND t.IsimgAOk=0";
  if (s.ByImgB) where += s.ImgBOk ? " AND t.IsimgBOk<>0" : " AND t.IsimgBOk=0";
  if (s.ByChangedSince && !TrimStr(s.ChangedSince).empty()) {
    // The changes since then come off the time index; a recent date has few of them.
    where += " AND t.num_iid IN (SELECT num_iid FROM tItemChange WHERE ChangeTime >= :changed)";
    sql.Params.emplace_back("changed", TrimStr(s.ChangedSince));
  }
  sql.From =
      sql.TitleIndexed ? " FROM tItemTitle f JOIN tItem t ON t.ItemID=f.rowid" : " FROM tItem t";
  sql.From += where;
  // With the title alone, the index's own copy of each title decides: reading the items' rows,
  // long descriptions and all, for thousands of matches is what a search's time goes to.
  const bool titleAlone = sql.TitleIndexed && sql.Params.size() == 2 && !s.ByImgA && !s.ByImgB;
  // (A change condition adds a parameter, so it never counts as the title alone.)
  if (titleAlone)
    sql.IndexFrom =
        " FROM tItemTitle f WHERE f.tItemTitle MATCH :title_index AND f.title LIKE :title";
  return sql;
}

}  // namespace vistrel
