#include "download/GetImageCls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>

namespace vistrel {
namespace {

// A picture file open from the start of its transfer to its end (or the transfer's drop).
struct TPictureFile {
  int Fd = -1;
  ~TPictureFile() { Close(); }
  bool Write(const std::string& body) {
    for (size_t done = 0; done < body.size();) {
      const ssize_t n = ::write(Fd, body.data() + done, body.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  bool Close() {
    const bool ok = Fd < 0 || ::close(Fd) == 0;
    Fd = -1;
    return ok;
  }
};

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
    // The file is made (or emptied) just before its transfer, as GetImage does, and written
    // through the same descriptor: opened again with O_TRUNC, ext4 would write it out at once
    // on its close.
    auto file = std::make_shared<TPictureFile>();
    auto start = [&job, file](THttpResponse& response) {
      file->Fd = ::open(job.FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (file->Fd >= 0) return true;
      response.Error = "cannot create " + job.FileName;
      return false;
    };
    auto ended = [this, &job, done, file, i](THttpResponse& response, bool ok) {
      job.Bytes = -1;
      if (ok && response.Body.empty()) {
        job.Error = "回复内容为空";
      } else if (!ok) {
        job.Error = response.Error;
      } else if (file->Write(response.Body) && file->Close()) {
        job.Bytes = static_cast<int>(response.Body.size());
      } else {
        job.Error = "cannot write " + job.FileName;
      }
      file->Close();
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
