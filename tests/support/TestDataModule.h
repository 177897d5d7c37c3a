#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/LogSink.h"
#include "core/MyComm.h"
#include "core/dmData.h"
#include "support/TempDir.h"

namespace vistrel::test {

// Keeps every log line, newest last.
class TRecordingLog : public ILogSink {
 public:
  void WriteLog(const std::string& line) override { Lines.push_back(line); }
  bool Contains(const std::string& text) const {
    for (const auto& l : Lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Lines;
};

// A data module over a fresh Data.db in a temporary folder, with MyComm's program folder set
// to that folder and its log recorded.
class TTestDataModule {
 public:
  TTestDataModule() : Data(std::make_unique<TdmData>(Dir.Path())) {
    MyComm->MySoftPath = Dir.Str() + "/";
    MyComm->SetLogSink(&Log);
    Opened = Data->DataModuleCreate();
    if (Opened) MyComm->GetSysSet();
  }
  TTempDir Dir;
  TRecordingLog Log;
  std::unique_ptr<TdmData> Data;
  bool Opened = false;
};

}  // namespace vistrel::test
