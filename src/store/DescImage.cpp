#include "store/DescImage.h"

#include <filesystem>

#include "core/MainThread.h"
#include "core/dmData.h"
#include "store/ItemStore.h"

namespace vistrel {

void TDecsImage::Clear() {
  num_iid.clear();
  Url.clear();
  FileName.clear();
}

bool TDecsImage::FileNameExists() const {
  if (FileName.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(FImageDescPath + FileName, ec);
}

bool TDecsImage::ImageExists() {
  FileName.clear();
  std::string found;
  bool exists = false;
  try {
    exists = RunOnMainThread(
        [&] { return dmData && TItemStore(*dmData).ImageExists(Url, found, FDIff); });
  } catch (const std::exception&) {
    exists = false;
  }
  FileName = found;
  return exists;
}

bool TDecsImage::Save() const {
  try {
    return RunOnMainThread([this] { return dmData && TItemStore(*dmData).SaveDecsImage(*this); });
  } catch (const std::exception&) {
    return false;
  }
}

bool TDecsImage::SaveReused() const {
  try {
    return RunOnMainThread(
        [this] { return dmData && TItemStore(*dmData).SaveReusedDecsImage(*this); });
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vistrel
