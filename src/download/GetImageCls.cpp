#include "download/GetImageCls.h"

#include <cstdio>
#include <fstream>

namespace vistrel {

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

}  // namespace vistrel
