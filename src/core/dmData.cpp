#include "core/dmData.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <filesystem>

#include "core/DataCompactor.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "core/Schema.h"
#include "core/UserDialogs.h"

namespace vistrel {

TdmData* dmData = nullptr;

TdmData::TdmData(std::filesystem::path dataFolder)
    : FDataFolder(std::move(dataFolder)), FMyComm(std::make_unique<TMyComm>(*this)) {
  dmData = this;
  MyComm = FMyComm.get();
}

TdmData::~TdmData() {
  if (MyComm == FMyComm.get()) MyComm = nullptr;
  if (dmData == this) dmData = nullptr;
}

std::filesystem::path TdmData::DataFile() const {
  return FDataFolder.empty() ? std::filesystem::path(kDataFileName) : FDataFolder / kDataFileName;
}

namespace {

// SQLite's reason in the seller's words, its own words after them.
std::string Reason(const std::exception& e) {
  const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e);
  const char* why = nullptr;
  switch (sqlite ? sqlite->getErrorCode() : -1) {
    case SQLITE_NOTADB:
      why = "文件不是数据库";
      break;
    case SQLITE_CORRUPT:
      why = "数据库文件已损坏";
      break;
    case SQLITE_CANTOPEN:
      why = "无法打开或创建文件（文件夹不存在或没有权限）";
      break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      why = "没有写入权限";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      why = "数据库正被其他程序占用";
      break;
    case SQLITE_FULL:
      why = "磁盘已满";
      break;
    case SQLITE_IOERR:
      why = "读写文件出错";
      break;
    default:
      break;
  }
  return why ? std::string(why) + "（" + e.what() + "）" : std::string(e.what());
}

}  // namespace

bool TdmData::DataModuleCreate() {
  const std::string file = DataFile().string();
  try {
    conData.Close();
    // Asked before our connection turns the file to WAL, so that a "no" leaves it untouched.
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > 0 && !ec) {
      bool other = false;
      {
        SQLite::Database probe(file, SQLite::OPEN_READONLY);
        probe.setBusyTimeout(5000);  // another program may hold the store for a moment
        other = IsOtherProgramsDatabase(probe);
      }
      if (other && !AskMeg("数据库文件 " + file +
                           " 不是本程序的数据库：其中有其他程序的表，没有本程序的表。\n"
                           "是否在其中添加本程序的表？（选“否”则不打开它，也不改动它。）"))
        return false;
    }
    // The main thread commits the workers' steps: holding them holds its commits, while the
    // main thread itself goes on painting.
    conData.Open(file, [](const std::function<void()>& copy) {
      constexpr std::chrono::milliseconds kStepWait{200};
      return RunBetweenMainThreadSteps(copy, kStepWait);
    });
    EnsureSchema(conData);
    return true;
  } catch (const std::exception& e) {
    conData.Close();
    ShowMeg(1, "连接数据库失败！\n" + file + "：" + Reason(e));
    return false;
  }
}

bool TdmData::MyCompactDatabase() {
  qryTempA.Close();
  qryTempB.Close();
  qryAppKey.Close();
  return TDataCompactor(DataFile()).Compact();
}

}  // namespace vistrel
