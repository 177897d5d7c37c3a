#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Variant.h"

namespace vistrel {

class TConnection;

// A query with a static cursor: Open reads every row of a SELECT into memory, the cursor moves
// over them, and for a SELECT over one table the current row can be edited or a new row
// appended and posted back. Named parameters are written ":name" in the text and set without
// the colon. Database errors raise SQLite::Exception; a field name that is not a column raises
// std::out_of_range.
class TQuery {
 public:
  explicit TQuery(TConnection& connection) : FConnection(connection) {}

  void SetSql(std::string sql);
  const std::string& Sql() const { return FSql; }
  void SetParam(const std::string& name, TVariant value) { FParams[name] = std::move(value); }
  void ClearParams() { FParams.clear(); }

  // Runs the SELECT and reads its rows; the cursor is on the first row.
  void Open();
  // Runs a statement that returns no rows; answers the number of rows it changed.
  int ExecSql();
  void Close();

  bool Active() const { return FActive; }
  int RecordCount() const { return static_cast<int>(FRows.size()); }
  bool IsEmpty() const { return FRows.empty(); }
  bool Eof() const { return FRecNo >= FRows.size(); }
  void First() { FRecNo = 0; }
  void Next() {
    if (FRecNo < FRows.size()) ++FRecNo;
  }
  int RecNo() const { return static_cast<int>(FRecNo); }

  const std::vector<std::string>& FieldNames() const { return FNames; }
  int FieldIndex(const std::string& name) const;  // case-insensitive; -1 when missing
  const TVariant& Value(int column) const;
  const TVariant& FieldByName(const std::string& name) const;

  enum class State { Browse, Edit, Insert };
  State GetState() const { return FState; }
  // Editing needs an open query over one table.
  void Edit();
  void Append();
  void SetField(const std::string& name, TVariant value);
  void SetField(int column, TVariant value);
  // Writes the edited or appended row; the cursor stays on it with the stored values
  // (an appended row's AutoNumber included).
  void Post();
  void Cancel();

 private:
  void RequireEditable() const;
  void LoadRowById(long long rowId, bool append);

  TConnection& FConnection;
  std::string FSql;
  std::map<std::string, TVariant> FParams;
  bool FActive = false;
  std::string FTable;  // the one table of an editable SELECT, else empty
  std::vector<std::string> FNames;
  std::unordered_map<std::string, int> FIndex;  // case-folded name -> its first column
  std::vector<std::vector<TVariant>> FRows;
  std::vector<long long> FRowIds;
  size_t FRecNo = 0;
  State FState = State::Browse;
  std::vector<TVariant> FBuffer;
  std::vector<bool> FModified;
};

// Closes a query on every way out of a scope, so that the next user of a shared scratch query
// finds it idle.
class TCloseOnExit {
 public:
  explicit TCloseOnExit(TQuery& query) : FQuery(query) {}
  ~TCloseOnExit() { FQuery.Close(); }
  TCloseOnExit(const TCloseOnExit&) = delete;
  TCloseOnExit& operator=(const TCloseOnExit&) = delete;

 private:
  TQuery& FQuery;
};

}  // namespace vistrel
