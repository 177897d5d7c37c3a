#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// A file written beside its final place and moved there whole, so a reader never sees half a
// file and a failed write leaves the old one. The bytes go to a hidden temporary file
// ".NAME.XXXXXX" in the target's folder, locked (flock) while it is open, so that a clean-up
// can tell a live writer's file from one left behind by a killed program.
//
//   TAtomicFile file;
//   if (!file.Open(path, 0644, &error)) ...;
//   file.Write(bytes);          // as often as needed; memory stays flat
//   if (!file.Commit(&error)) ...;
class TAtomicFile {
 public:
  TAtomicFile() = default;
  ~TAtomicFile();  // removes the temporary file when it was never committed
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Creates the temporary file for `path` with the permissions `mode`. False, with the reason
  // in `error`, when it cannot be created.
  bool Open(const std::filesystem::path& path, unsigned mode = 0644, std::string* error = nullptr);
  bool IsOpen() const { return FFd >= 0; }
  // Appends bytes; a write error is kept for Commit.
  void Write(std::string_view bytes);
  // Writes everything out, syncs it and renames it to the target, replacing a file of that
  // name. False, with the reason, when any write failed or the rename did; the target is then
  // untouched and the temporary file gone.
  bool Commit(std::string* error = nullptr);
  // Drops what was written; the target is untouched.
  void Discard();

  const std::filesystem::path& Path() const { return FPath; }
  const std::string& TempName() const { return FTempName; }

 private:
  void Flush();

  std::filesystem::path FPath;
  std::string FTempName;
  int FFd = -1;
  std::string FBuffer;  // bytes not yet written
  std::string FWriteError;
};

// Writes `data` to `path` through a TAtomicFile. `mode` sets the permissions of the new file.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& data,
                         unsigned mode = 0644, std::string* error = nullptr);

// Reads a whole file; false when it cannot be opened or is a file of an open store.
bool ReadWholeFile(const std::filesystem::path& path, std::string& data);

// Removes from `folder` the temporary files that TAtomicFile writers of "*`extension`" files
// left behind (".NAME`extension`.XXXXXX"), when they were last written more than `age` ago
// and no live writer holds them. Answers the paths removed.
std::vector<std::filesystem::path> RemoveStaleTempFiles(const std::filesystem::path& folder,
                                                        std::string_view extension,
                                                        std::chrono::seconds age);

}  // namespace vistrel
