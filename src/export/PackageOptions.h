#pragma once
#include <string>

namespace vistrel {

// Where the upload assistant will open the package: the description-picture addresses name
// the package's description folder as that machine sees it.
enum class TTargetForm {
  RealPath,  // this machine's path, for an assistant that runs here
  Windows,   // a folder of the Windows machine that will hold the package, e.g. "D:\上传\"
  Wine,      // "Z:\" and this machine's path, for an assistant run under Wine here
};

// The package settings of one export, as the window and the command line pass them.
struct TPackageOptions {
  TTargetForm TargetForm = TTargetForm::RealPath;
  std::string TargetFolder;  // Windows form only: the folder, as TPackageAddress writes it
  bool Zip = false;          // also write the package as one zip file beside the export file
};

}  // namespace vistrel
