#include "download/GetImageCls.h"

#include <cstdio>
#include <fstream>
#include <memory>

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
  const int group = Transfer().NewGroup();
  QueueImages(jobs, onDone, group);
  return Transfer().Run(group, atOnce, {}, stopped);
}

void TGetImageCls::QueueImages(std::vector<TImageJob>& jobs, std::function<void(size_t i)> onDone,
                               int group) {
  auto done = std::make_shared<std::function<void(size_t)>>(std::move(onDone));
  for (size_t i = 0; i < jobs.size(); ++i) {
    THttpRequest request;
    request.Url = jobs[i].Url;
    request.MaxBodyBytes = TReplyLimits::kPicture;
    Prepare(request);
    TImageJob& job = jobs[i];
    // The file is made (or emptied) just before its transfer, as GetImage does.
    auto start = [&job](THttpResponse& response) {
      if (std::ofstream(job.FileName, std::ios::binary | std::ios::trunc)) return true;
      response.Error = "cannot create " + job.FileName;
      return false;
    };
    auto ended = [this, &job, done, i](THttpResponse& response, bool ok) {
      job.Bytes = -1;
      if (ok && response.Body.empty()) {
        job.Error = "empty body";
      } else if (!ok) {
        job.Error = response.Error;
      } else if (WriteBody(job.FileName, response.Body)) {
        job.Bytes = static_cast<int>(response.Body.size());
      } else {
        job.Error = "cannot write " + job.FileName;
      }
      if (!job.Error.empty()) SetLastError(job.Error);
      // An empty or partial file would pass for the picture.
      if (job.Bytes < 0) std::remove(job.FileName.c_str());
      response.Body.clear();
      response.Body.shrink_to_fit();
      if (*done) (*done)(i);
    };
    Transfer().Queue(group, std::move(request), std::move(ended), std::move(start));
  }
}

}  // namespace vistrel
