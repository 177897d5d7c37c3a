#pragma once
#include <string>

namespace vistrel {

// A description picture as a download worker sees it. Its lookups and saves run on the main
// thread (through the MainThread dispatcher) over the program's data module; the worker waits.
class TDecsImage {
 public:
  // `ImageDescPath` is the description picture folder, ending in a path separator; `DIff` the
  // days within which an earlier download is reused.
  TDecsImage(std::string ImageDescPath, int DIff)
      : FDIff(DIff), FImageDescPath(std::move(ImageDescPath)) {}

  std::string num_iid;
  std::string Url;
  std::string FileName;

  void Clear();
  // The file FileName is present in the description picture folder.
  bool FileNameExists() const;
  // Looks up a recent download of Url; FileName becomes its name (empty when none counts).
  bool ImageExists();
  // Records this picture's download, dated now. False, with the reason in `why`, when the
  // store refuses it.
  bool Save(std::string* why = nullptr) const;
  // Records for num_iid the earlier download that ImageExists found, keeping its date.
  bool SaveReused(std::string* why = nullptr) const;

 private:
  int FDIff;
  std::string FImageDescPath;
};

}  // namespace vistrel
