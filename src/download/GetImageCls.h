#pragma once
#include <string>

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
};

}  // namespace vistrel
