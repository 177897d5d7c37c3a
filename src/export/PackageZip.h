#pragma once
#include <string>
#include <vector>

namespace vistrel {

// A package as one file to carry: the export file and its folders, under the names the
// assistants expect, in a zip archive whose names are flagged as UTF-8.
class TPackageZip {
 public:
  // Writes `zipFile` (replacing it) with `exportFile` at the top and every file of each of
  // `folders` under the folder's own name. The archive appears only when complete. False,
  // with the reason, when a file cannot be read or the archive cannot be written.
  static bool Write(const std::string& zipFile, const std::string& exportFile,
                    const std::vector<std::string>& folders, std::string* error = nullptr);
};

}  // namespace vistrel
