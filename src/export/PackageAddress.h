#pragma once
#include <string>

#include "export/PackageOptions.h"

namespace vistrel {

// The "file:///" addresses by which the upload assistant finds a package's pictures. They are
// written as text, separators as the assistant's machine writes them: the assistants may not
// decode percent-encoded addresses.
class TPackageAddress {
 public:
  // The target of the command line's --target-folder: "wine" for the Wine form, else a Windows
  // folder (see WindowsFolder). False, with the reason, for anything else.
  static bool ParseTarget(const std::string& text, TPackageOptions& options,
                          std::string* error = nullptr);
  // A Windows folder as the addresses write it: on a drive ("D:\上传"), "/" written "\", ending
  // in "\". False, with the reason, for any other folder or one holding a character Windows
  // refuses in a name.
  static bool WindowsFolder(const std::string& text, std::string& folder,
                            std::string* error = nullptr);
  // The address of the package folder `folder` (this machine's absolute path, ending in "/")
  // on the machine `options` names. False, with the reason, when the address would hold a
  // double quote, a tab or a line break: those end the picture's attribute or the package
  // file's column.
  static bool FolderUrl(const TPackageOptions& options, const std::string& folder, std::string& url,
                        std::string* error = nullptr);
  // An address as it stands in the description's HTML ("&", "<", ">" as references).
  static std::string InHtml(const std::string& address);
};

}  // namespace vistrel
