#pragma once
#include <string>

#include "cli/CliContext.h"
#include "export/ExportChoice.h"
#include "export/PackageOptions.h"

namespace vistrel::cli {

// What an export run left behind, for a summary.
struct TExportSummary {
  bool Ok = false;  // every chosen item is in the file
  int Items = 0;
  int ItemPictures = 0;
  int DescPictures = 0;
  int DescCompressed = 0;
  int DescUrls = 0;
  std::string File, ImageItemPath, ImageDescPath;
  std::string Zip;  // the zip file, when one was asked for and written
};

// Exports the choice into `file` in layout `expType` with the current rules and the package
// options, printing progress on standard error (unless quiet) and the summary on standard
// output. Warnings as the export window gives them; the exit status goes to ctx.ExitCode. The
// data module must be open.
TExportSummary RunExport(TCliContext& ctx, TExportChoice choice, const std::string& file,
                         int expType, const TPackageOptions& package = {});

}  // namespace vistrel::cli
