#include "download/GetImageCls.h"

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
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file) return -1;
  std::string body;
  // THttpBas has already inflated a gzip or deflate body.
  if (GetFile(url, body) <= 0) return -1;
  file.write(body.data(), static_cast<std::streamsize>(body.size()));
  file.close();
  if (!file) return -1;
  return static_cast<int>(body.size());
}

bool TGetImageCls::GetImages(std::vector<TImageJob>& jobs, int atOnce,
                             const std::function<void(size_t i)>& onDone,
                             const std::function<bool()>& stopped) {
  std::vector<THttpRequest> requests(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    requests[i].Url = jobs[i].Url;
    Prepare(requests[i]);
  }
  std::vector<THttpResponse> responses;
  THttpTransfer::THooks hooks;
  // The file is made (or emptied) before its transfer, as GetImage does.
  hooks.Start = [&](size_t i) {
    return static_cast<bool>(std::ofstream(jobs[i].FileName, std::ios::binary | std::ios::trunc));
  };
  hooks.Done = [&](size_t i, bool ok) {
    THttpResponse& response = responses[i];
    jobs[i].Bytes = -1;
    if (ok && response.Body.empty()) {
      SetLastError("empty body");
    } else if (!ok) {
      SetLastError(response.Error);
    } else if (WriteBody(jobs[i].FileName, response.Body)) {
      jobs[i].Bytes = static_cast<int>(response.Body.size());
    }
    response.Body.clear();
    response.Body.shrink_to_fit();
    if (onDone) onDone(i);
  };
  hooks.Stopped = stopped;
  return Transfer().PerformAll(requests, responses, atOnce, hooks);
}

}  // namespace vistrel
