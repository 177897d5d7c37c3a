#include "download/GetImageCls.h"

#include <fstream>

namespace vistrel {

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

}  // namespace vistrel
