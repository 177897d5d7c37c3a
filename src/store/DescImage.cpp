/*
 * Carries a description picture's lookup and record saves from a download worker onto the main
 * thread, where the item store is opened over the shared data module. Each call blocks the worker
 * until the main thread has run the step. Exceptions and a missing data module are reported as
 * failure, not raised.
 */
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
  // FileName is cleared first, so a failed or thrown lookup leaves it empty rather than holding a
  // stale name.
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

namespace {
// A step of the item store on the main thread; its refusal's reason goes to `why`.
template <class F>
bool StoreStep(F&& write, std::string* why) {
  std::string reason;
  bool ok = false;
  try {
    ok = RunOnMainThread([&] {
      // A null data module is a refusal with its own reason, not a crash on the main thread.
      if (!dmData) {
        reason = "数据库未打开";
        return false;
      }
      TItemStore store(*dmData);
      const bool written = write(store);
      if (!written) reason = store.LastError();
      return written;
    });
  } catch (const std::exception& e) {
    reason = e.what();
  }
  // why is written only on failure, so a success leaves the caller's text as it was.
  if (!ok && why) *why = reason;
  return ok;
}
}  // namespace

bool TDecsImage::Save(std::string* why) const {
  return StoreStep([this](TItemStore& store) { return store.SaveDecsImage(*this); }, why);
}

bool TDecsImage::SaveReused(std::string* why) const {
  return StoreStep([this](TItemStore& store) { return store.SaveReusedDecsImage(*this); }, why);
}

}  // namespace vistrel
