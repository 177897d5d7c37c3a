#include "download/GetImageCls.h"

#include <cstdio>
#include <fstream>

namespace vistrel {
namespace {

bool WriteBody(const std::string& fileName, const std::string& body) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  file.write(body.data(), static_cast<std::streamsize>(body.size()));
  file.close();
  return static_cast<bool>(file);
}

}  // namespace

int TGetImageCls::GetImage(const std::string& url, const std::string& fileName) {
  // Created first, so that a target that cannot be made fails before the transfer.
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file) {
    SetLastError("cannot create " + fileName);
    return -1;
  }
  std::string body;
  // THttpBas has already inflated a gzip or deflate body.
  bool ok = GetFile(url, body) > 0;
  if (ok) {
    file.write(body.data(), static_cast<std::streamsize>(body.size()));
    file.close();
    ok = !file.fail();
    if (!ok) SetLastError("cannot write " + fileName);
  }
  if (ok) return static_cast<int>(body.size());
  // An empty or partial file would pass for the picture.
  file.close();
  std::remove(fileName.c_str());
  return -1;
}

bool TGetImageCls::GetImages(std::vector<TImageJob>& jobs, int atOnce,
                             const std::function<void(size_t i)>& onDone,
                             const std::function<bool()>& stopped) {
  std::vector<THttpRequest> requests(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    requests[i].Url = jobs[i].Url;
    requests[i].MaxBodyBytes = TReplyLimits::kPicture;
    Prepare(requests[i]);
  }
  std::vector<THttpResponse> responses;
  THttpTransfer::THooks hooks;
  // The file is made (or emptied) before its transfer, as GetImage does.
  hooks.Start = [&](size_t i) {
    if (std::ofstream(jobs[i].FileName, std::ios::binary | std::ios::trunc)) return true;
    responses[i].Error = "cannot create " + jobs[i].FileName;
    return false;
  };
  hooks.Done = [&](size_t i, bool ok) {
    THttpResponse& response = responses[i];
    jobs[i].Bytes = -1;
    if (ok && response.Body.empty()) {
      jobs[i].Error = "回复内容为空";
    } else if (!ok) {
      jobs[i].Error = response.Error;
    } else if (WriteBody(jobs[i].FileName, response.Body)) {
      jobs[i].Bytes = static_cast<int>(response.Body.size());
    } else {
      jobs[i].Error = "cannot write " + jobs[i].FileName;
    }
    if (!jobs[i].Error.empty()) SetLastError(jobs[i].Error);
    // An empty or partial file would pass for the picture.
    if (jobs[i].Bytes < 0) std::remove(jobs[i].FileName.c_str());
    response.Body.clear();
    response.Body.shrink_to_fit();
    if (onDone) onDone(i);
  };
  hooks.Stopped = stopped;
  return Transfer().PerformAll(requests, responses, atOnce, hooks);
}

}  // namespace vistrel
