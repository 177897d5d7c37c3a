/*
 * Runs SQL through the connection's prepared statements and keeps a SELECT's rows in memory. Open
 * rewrites a one-table SELECT so its rowid comes back as a hidden first column, kept in FRowIds
 * alongside FRows. Edit or Append fills FBuffer, SetField marks columns in FModified, and Post
 * writes only the marked columns with an INSERT or UPDATE, then reloads the written row by rowid.
 * Each borrowed statement is reset on leaving scope by TResetOnExit.
 */
#include "core/Query.h"

#include <SQLiteCpp/Statement.h>

#include <regex>
#include <stdexcept>
#include <unordered_map>

#include "core/CommonFuncs.h"
#include "core/Connection.h"

namespace vistrel {
namespace {

// Alias of the rowid added to editable SELECTs; Open starts reading at column 1, so it never
// appears among FNames.
constexpr const char* kRowIdColumn = "__vistrel_rowid__";

void BindValue(SQLite::Statement& stmt, int index, const TVariant& value) {
  const auto& raw = value.Raw();
  // 64-bit integers, doubles and strings bind as such; any other variant content binds NULL.
  if (auto* i = std::get_if<int64_t>(&raw))
    stmt.bind(index, *i);
  else if (auto* d = std::get_if<double>(&raw))
    stmt.bind(index, *d);
  else if (auto* s = std::get_if<std::string>(&raw))
    stmt.bind(index, *s);
  else
    stmt.bind(index);
}

void BindParams(SQLite::Statement& stmt, const std::map<std::string, TVariant>& params) {
  for (const auto& [name, value] : params) {
    std::string key = ":" + name;
    int index = stmt.getIndex(key.c_str());
    if (index == 0) continue;  // a parameter this text does not use
    BindValue(stmt, index, value);
  }
}

TVariant ColumnValue(SQLite::Statement& stmt, int i) {
  SQLite::Column c = stmt.getColumn(i);
  // Integers become long long, floats double, text and blobs strings, and NULL an empty variant.
  if (c.isInteger()) return TVariant(static_cast<long long>(c.getInt64()));
  if (c.isFloat()) return TVariant(c.getDouble());
  if (c.isText() || c.isBlob()) return TVariant(c.getString());
  return TVariant();
}

struct TParsedSql {
  bool Editable = false;
  std::string Table, Sql;
};
// A SELECT over a single table gets its row id as a hidden first column, so rows can be
// edited and posted back. Matching costs more than running a small query, so each text is
// matched once per thread.
const TParsedSql& ParseSql(const std::string& text) {
  thread_local std::unordered_map<std::string, TParsedSql> cache;
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  // The cache is bounded by clearing it wholesale when it reaches 200 texts.
  if (cache.size() >= 200) cache.clear();
  // "select a, b from [items] where x=1" matches with m[1]="a, b", m[2]="items", m[3]=" where
  // x=1"; a text with a join or GROUP BY does not match and stays read-only.
  static const std::regex single(
      R"(^\s*select\s+([\s\S]*?)\s+from\s+\[?([A-Za-z_][A-Za-z0-9_]*)\]?(\s+(where|order|limit)\b[\s\S]*|\s*)$)",
      std::regex::icase);
  std::smatch m;
  TParsedSql p;
  p.Sql = text;
  // Rows of a DISTINCT select stand for several rows of the table: none of them can be edited.
  static const std::regex distinct(R"(^\s*(distinct|all)\b[\s\S]*)", std::regex::icase);
  p.Editable = std::regex_match(text, m, single) && !std::regex_match(std::string(m[1]), distinct);
  if (p.Editable) {
    p.Table = m[2];
    p.Sql = "SELECT rowid AS " + std::string(kRowIdColumn) + ", " + std::string(m[1]) + " FROM " +
            p.Table + std::string(m[3]);
  }
  // Element references of an unordered_map survive rehashing, so the returned one stays valid
  // until a later call clears the cache.
  return cache.emplace(text, std::move(p)).first->second;
}

// A cached statement left mid-step would keep its read transaction open.
struct TResetOnExit {
  SQLite::Statement& S;
  ~TResetOnExit() {
    try {
      S.reset();
    } catch (...) {
    }
  }
};

}  // namespace

void TQuery::SetSql(std::string sql) {
  Close();
  FSql = std::move(sql);
}

void TQuery::Open() {
  Close();
  const TParsedSql& parsed = ParseSql(FSql);
  bool editable = parsed.Editable;
  // FTable stays empty for other texts, since Close cleared it, and that is what RequireEditable
  // refuses.
  if (editable) FTable = parsed.Table;
  SQLite::Statement& stmt = FConnection.Prepared(parsed.Sql);
  TResetOnExit resetter{stmt};
  BindParams(stmt, FParams);
  int count = stmt.getColumnCount();
  int first = editable ? 1 : 0;
  for (int i = first; i < count; ++i) {
    // Positions count from the first visible column; emplace keeps the first column of a repeated
    // name.
    FIndex.emplace(LowerAscii(stmt.getColumnName(i)), static_cast<int>(FNames.size()));
    FNames.emplace_back(stmt.getColumnName(i));
  }
  while (stmt.executeStep()) {
    std::vector<TVariant> row;
    row.reserve(count - first);
    for (int i = first; i < count; ++i) row.push_back(ColumnValue(stmt, i));
    FRows.push_back(std::move(row));
    // Read-only rows get rowid 0, which is never used since editing them is refused.
    FRowIds.push_back(editable ? stmt.getColumn(0).getInt64() : 0);
  }
  FActive = true;
  // With no rows the cursor starts at Eof.
  FRecNo = 0;
}

int TQuery::ExecSql() {
  Close();
  SQLite::Statement& stmt = FConnection.Prepared(FSql);
  TResetOnExit resetter{stmt};
  BindParams(stmt, FParams);
  // Answers the count of rows the statement changed.
  return stmt.exec();
}

void TQuery::Close() {
  FActive = false;
  FTable.clear();
  FNames.clear();
  FIndex.clear();
  FRows.clear();
  FRowIds.clear();
  FRecNo = 0;
  FState = State::Browse;
  FBuffer.clear();
  FModified.clear();
}

int TQuery::FieldIndex(const std::string& name) const {
  auto it = FIndex.find(LowerAscii(name));
  return it == FIndex.end() ? -1 : it->second;
}

const TVariant& TQuery::Value(int column) const {
  // While editing, reads come from the buffer, so values set but not yet posted are what a reader
  // sees.
  if (FState != State::Browse) return FBuffer.at(column);
  if (Eof()) throw std::out_of_range("no current row");
  return FRows[FRecNo].at(column);
}

const TVariant& TQuery::FieldByName(const std::string& name) const {
  int i = FieldIndex(name);
  if (i < 0) throw std::out_of_range("field not found: " + name);
  return Value(i);
}

void TQuery::RequireEditable() const {
  if (!FActive || FTable.empty()) throw std::logic_error("query is not editable: " + FSql);
}

void TQuery::Edit() {
  RequireEditable();
  if (Eof()) throw std::out_of_range("no current row to edit");
  // The buffer starts as the row's values, so columns left unset still read correctly; only marked
  // columns are written.
  FBuffer = FRows[FRecNo];
  FModified.assign(FNames.size(), false);
  FState = State::Edit;
}

void TQuery::Append() {
  RequireEditable();
  // An appended row starts all null; columns never set are left to the table's defaults.
  FBuffer.assign(FNames.size(), TVariant());
  FModified.assign(FNames.size(), false);
  FState = State::Insert;
}

void TQuery::SetField(const std::string& name, TVariant value) {
  int i = FieldIndex(name);
  if (i < 0) throw std::out_of_range("field not found: " + name);
  SetField(i, std::move(value));
}

void TQuery::SetField(int column, TVariant value) {
  if (FState == State::Browse) throw std::logic_error("dataset not in edit or insert mode");
  FBuffer.at(column) = std::move(value);
  FModified[column] = true;
}

void TQuery::Post() {
  if (FState == State::Browse) return;
  std::vector<int> cols;
  for (size_t i = 0; i < FNames.size(); ++i)
    if (FModified[i]) cols.push_back(static_cast<int>(i));
  SQLite::Database& db = FConnection.Db();
  long long rowId = 0;
  if (FState == State::Insert) {
    std::string sql = "INSERT INTO " + FTable;
    if (cols.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names, marks;
      for (int c : cols) {
        // Column names are double-quoted: marking columns 0 and 2 of id, name, price gives INSERT
        // INTO t("id","price") VALUES(?,?).
        names += (names.empty() ? "\"" : ",\"") + FNames[c] + "\"";
        marks += marks.empty() ? "?" : ",?";
      }
      sql += "(" + names + ") VALUES(" + marks + ")";
    }
    SQLite::Statement& stmt = FConnection.Prepared(sql);
    TResetOnExit resetter{stmt};
    for (size_t k = 0; k < cols.size(); ++k)
      BindValue(stmt, static_cast<int>(k + 1), FBuffer[cols[k]]);
    stmt.exec();
    rowId = db.getLastInsertRowid();
  } else {
    rowId = FRowIds[FRecNo];
    // With nothing marked no UPDATE runs, yet the row is still reloaded below.
    if (!cols.empty()) {
      std::string sets;
      for (int c : cols) sets += (sets.empty() ? "\"" : ",\"") + FNames[c] + "\"=?";
      SQLite::Statement& stmt =
          FConnection.Prepared("UPDATE " + FTable + " SET " + sets + " WHERE rowid=?");
      TResetOnExit resetter{stmt};
      int idx = 1;
      for (int c : cols) BindValue(stmt, idx++, FBuffer[c]);
      stmt.bind(idx, static_cast<int64_t>(rowId));
      stmt.exec();
    }
  }
  // Reloading brings back what the table stored, defaults and the new row's AutoNumber included.
  LoadRowById(rowId, FState == State::Insert);
  FState = State::Browse;
  FBuffer.clear();
  FModified.clear();
}

void TQuery::LoadRowById(long long rowId, bool append) {
  std::string cols;
  for (const auto& n : FNames) cols += (cols.empty() ? "\"" : ",\"") + n + "\"";
  SQLite::Statement& stmt = FConnection.Prepared("SELECT " + cols + " FROM " + FTable + " WHERE rowid=?");
  TResetOnExit resetter{stmt};
  stmt.bind(1, static_cast<int64_t>(rowId));
  std::vector<TVariant> row;
  // When the rowid finds no row, the buffer's values stand in for it.
  if (stmt.executeStep())
    for (int i = 0; i < stmt.getColumnCount(); ++i) row.push_back(ColumnValue(stmt, i));
  else
    row = FBuffer;
  if (append) {
    FRows.push_back(std::move(row));
    FRowIds.push_back(rowId);
    // An appended row goes to the end and becomes current, whatever the query's ORDER BY.
    FRecNo = FRows.size() - 1;
  } else {
    FRows[FRecNo] = std::move(row);
  }
}

// Only the edit is dropped; the rows and the cursor stay as they were.
void TQuery::Cancel() {
  FState = State::Browse;
  FBuffer.clear();
  FModified.clear();
}

}  // namespace vistrel
