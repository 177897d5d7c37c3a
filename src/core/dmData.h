#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "core/Connection.h"
#include "core/Query.h"

namespace vistrel {

class TMyComm;

// The data module: the connection to Data.db, the shared scratch queries and the operations
// over the tables. It belongs to the main thread; workers reach it through the MainThread
// dispatcher.
class TdmData {
 public:
  static constexpr const char* kDataFileName = "Data.db";

  // `dataFolder` holds Data.db (the current folder when empty). Creates MyComm.
  explicit TdmData(std::filesystem::path dataFolder = {});
  ~TdmData();
  TdmData(const TdmData&) = delete;
  TdmData& operator=(const TdmData&) = delete;

  // Opens (and for a new file creates) the database. On failure shows the warning
  // "连接数据库失败！" and answers false; an unreadable or foreign file is left as it is.
  bool DataModuleCreate();

  // Compacts the database (TDataCompactor, any thread); a failure leaves the file as it was.
  bool MyCompactDatabase();

  std::filesystem::path DataFile() const;
  TConnection conData;
  TQuery qryTempA{conData};
  TQuery qryTempB{conData};
  TQuery qryAppKey{conData};

 private:
  std::filesystem::path FDataFolder;
  std::unique_ptr<TMyComm> FMyComm;
};

// The one data module of the program, set while it exists.
extern TdmData* dmData;

}  // namespace vistrel
