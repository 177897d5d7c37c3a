#pragma once
#include <functional>
#include <string>
#include <vector>

#include "api/HttpBas.h"

namespace vistrel {

// The picture client of one download worker: the API client's HTTP settings (headers,
// redirects, inflation, 5 s read time-out). One object per thread.
class TGetImageCls : public THttpBas {
 public:
  // Downloads `url` into the file `fileName`, which is created (or emptied) first and removed
  // again when anything fails. Answers the bytes written, or -1 on failure (the file cannot be
  // made or written, a transfer error, an empty body or one past the picture bound), with the
  // reason in LastError.
  int GetImage(const std::string& url, const std::string& fileName);

  struct TImageJob {
    std::string Url;
    std::string FileName;
    int Bytes = -1;  // as GetImage answers; -1 also for a job that never began
    std::string Error;  // why it failed
  };
  // GetImage for each job, at most `atOnce` transfers at a time, begun in list order; each
  // file is made just before its transfer. `onDone(i)` runs on this thread as job i ends.
  // False when `stopped` answered true: transfers under way are abandoned (their files stay
  // as they are) and later jobs never begin.
  bool GetImages(std::vector<TImageJob>& jobs, int atOnce,
                 const std::function<void(size_t i)>& onDone, const std::function<bool()>& stopped);
  // GetImages without waiting: the jobs join the end of the queue of this client's
  // connections, in `group`, and go out as their owner runs it (THttpTransfer::Run);
  // `onDone(i)` runs inside that Run as job i ends. `jobs` must stay in place until each has
  // ended or the group has been dropped.
  void QueueImages(std::vector<TImageJob>& jobs, std::function<void(size_t i)> onDone,
                   int group = THttpTransfer::kQueued);
};

}  // namespace vistrel
