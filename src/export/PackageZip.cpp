#include "export/PackageZip.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>

namespace vistrel {
namespace fs = std::filesystem;
namespace {

std::string OpenError(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// Pictures are compressed already; deflating them again costs time and saves nothing.
bool AddFile(zip_t* za, const fs::path& file, const std::string& name, bool deflate) {
  zip_source_t* source = zip_source_file(za, file.c_str(), 0, -1);
  if (!source) return false;
  // UTF-8 names get the archive's UTF-8 flag, so that unpackers do not read them as CP437.
  const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  return deflate ||
         zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0;
}

}  // namespace

bool TPackageZip::Write(const std::string& zipFile, const std::string& exportFile,
                        const std::vector<std::string>& folders, std::string* error) {
  int code = 0;
  // libzip writes into a temporary file beside the archive and renames it on close.
  zip_t* za = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) {
    if (error) *error = zipFile + ": " + OpenError(code);
    return false;
  }
  bool ok = AddFile(za, exportFile, fs::path(exportFile).filename().string(), true);
  for (const std::string& folder : folders) {
    if (!ok) break;
    fs::path path = fs::path(folder).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();  // "D/B/" names B
    const std::string name = path.filename().string();
    ok = zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.is_regular_file(ec)) files.push_back(entry.path());
    if (ec) ok = false;
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      if (!ok) break;
      ok = AddFile(za, file, name + "/" + file.filename().string(), false);
    }
  }
  if (ok && zip_close(za) == 0) return true;
  if (error) *error = zipFile + ": " + zip_strerror(za);
  zip_discard(za);
  return false;
}

}  // namespace vistrel
