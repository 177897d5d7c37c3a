#include "core/dmData.h"

#include <SQLiteCpp/Exception.h>

#include "core/DataCompactor.h"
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

bool TdmData::DataModuleCreate() {
  try {
    conData.Close();
    conData.Open(DataFile().string());
    EnsureSchema(conData);
    return true;
  } catch (const std::exception& e) {
    conData.Close();
    ShowMeg(1, "连接数据库失败！");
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
