/*
 * Holds shared program services behind the global MyComm pointer: settings stored as rows of the
 * tSetSys table, the picture folder paths, stop flags and log delivery. GetKey and SetKey both
 * reconfigure the data module's single qryTempA query. Wlog formats a line and passes it to each
 * listener, then to the sink. WlogThr routes that through the main-thread dispatcher so workers
 * can log, and WlogThrNoThrow writes to standard error when that route throws.
 */
#include "core/MyComm.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "core/CommonFuncs.h"
#include "core/DateTime.h"
#include "core/HomeFolders.h"
#include "core/MainThread.h"
#include "core/dmData.h"

namespace vistrel {

// Null until assigned.
TMyComm* MyComm = nullptr;

std::string FormatLogLine(const std::string& text) {
  return "[" + TDateTime::Now().TimeString() + "]->" + text;
}

TMyComm::TMyComm(TdmData& data) : FData(data) {}

void TMyComm::GetSysSet() {
  // A missing or non-integer value takes `def`.
  auto number = [this](const char* key, int def) {
    int v = 0;
    return TryStrToInt(GetKey(key, ""), v) ? v : def;
  };
  // An installed copy keeps its settings and its pictures apart, in the XDG folders.
  const std::string pictures =
      MySoftPath.empty() ? MySoftPath
                         : WithTrailingSeparator(DefaultDataHomeFolder(MySoftPath).string());
  // With MySoftPath empty the prefix is empty too, so the default folders are bare relative names.
  SetImageItemPath(GetKey("ImageItemPath", pictures + "宝贝图片/"));
  SetImageDescPath(GetKey("ImageDescPath", pictures + "宝贝详情图片/"));
  FAppKeyGetMaxErr = number("AppKeyGetMaxErr", 5);
  FMaxReGetAppKeyCount = number("MaxReGetAppKeyCount", 20);
  FReGetDescDiff = number("ReGetDescDiff", 7);
}

std::string TMyComm::GetKey(const std::string& key, const std::string& defValue) {
  std::string result = defValue;
  TQuery& q = FData.qryTempA;
  try {
    q.SetSql("select cValue from tSetSys where cKey=:cKey");
    q.ClearParams();
    q.SetParam("cKey", key);
    q.Open();
    // A missing row keeps defValue; any exception closes the query and also answers defValue.
    if (!q.IsEmpty()) result = TrimStr(q.Value(0).AsString());
    q.Close();
  } catch (const std::exception&) {
    q.Close();
  }
  return result;
}

bool TMyComm::SetKey(const std::string& key, const std::string& value) {
  TQuery& q = FData.qryTempA;
  try {
    q.SetSql("select * from tSetSys where cKey=:cKey");
    q.ClearParams();
    q.SetParam("cKey", key);
    q.Open();
    // Inserts when no row has the key, otherwise edits the first row found.
    if (q.IsEmpty())
      q.Append();
    else
      q.Edit();
    q.SetField("cKey", key);
    q.SetField("cValue", value);
    q.SetField("dChgDate", TDateTime::Now().ToString());
    q.Post();
    q.Close();
    return true;
  } catch (const std::exception&) {
    q.Close();
    return false;
  }
}

void TMyComm::Wlog(const std::string& logStr) {
  // Nothing is formatted when no one would receive it.
  if (!FLogSink && FLogListeners.empty()) return;
  const std::string line = FormatLogLine(logStr);
  // Iterates a copy, so a listener that adds or removes listeners inside WriteLog does not
  // invalidate the loop.
  for (ILogSink* listener : std::vector<ILogSink*>(FLogListeners)) listener->WriteLog(line);
  if (FLogSink) FLogSink->WriteLog(line);
}

void TMyComm::WlogThr(const std::string& logStr) {
  // Capturing by reference works because Run returns only after the step has run.
  MainThread().Run([&] { Wlog(logStr); });
}

void TMyComm::WlogThrNoThrow(const std::string& logStr) noexcept {
  std::string why;
  try {
    WlogThr(logStr);
    return;
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "unknown failure";
  }
  // The line still reaches standard error, together with the reason it missed the log.
  std::cerr << FormatLogLine(logStr) << " (not in the log: " << why << ")" << std::endl;
}

void TMyComm::AddLogListener(ILogSink* listener) {
  // Registering the same listener twice has no effect.
  if (std::find(FLogListeners.begin(), FLogListeners.end(), listener) == FLogListeners.end())
    FLogListeners.push_back(listener);
}

void TMyComm::RemoveLogListener(ILogSink* listener) { std::erase(FLogListeners, listener); }

std::string TMyComm::EnsureFolder(const std::string& path) {
  // An empty path stays empty, and a folder that could not be created gives an empty string; the
  // getters repeat this check on every call.
  if (path.empty()) return path;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return path;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec) ? path : std::string();
}

std::string TMyComm::ImageItemPath() const { return EnsureFolder(FImageItemPath); }

void TMyComm::SetImageItemPath(const std::string& path) {
  FImageItemPath = path;
  // The file URL is computed once, here, rather than on each use.
  FImageItemPathUrl = path.empty() ? std::string() : PathToFileUrl(path);
}

std::string TMyComm::ImageDescPath() const { return EnsureFolder(FImageDescPath); }

void TMyComm::SetImageDescPath(const std::string& path) {
  FImageDescPath = path;
  FImageDescPathUrl = path.empty() ? std::string() : PathToFileUrl(path);
}

void TMyComm::SetbIsExit(bool value) {
  FIsExit = value;
  // Setting exit also raises both stop flags; clearing it leaves them as they are.
  if (value) {
    bStopGet = true;
    bStopExp = true;
  }
}

}  // namespace vistrel
