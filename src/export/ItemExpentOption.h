#pragma once
#include <memory>
#include <string>

#include "export/PackageOptions.h"
#include "filter/FilerDescCls.h"

namespace vistrel {

// The options of one export run, fixed when the run is prepared: later changes of the rules or
// the settings do not reach a run under way.
class TItemExpentOption {
 public:
  // Prepares a run into `expFileName` with layout `expType`: reads Filer.dat from the home
  // folder, derives the package folders and their addresses from the file name and `package`
  // and creates the folders, and takes the picture folders of the settings. None, with the
  // reason in `error`, when Filer.dat is there but cannot be read, an address cannot be
  // written or a folder cannot be made (nothing is made then).
  static std::unique_ptr<TItemExpentOption> Create(const std::string& expFileName, int expType,
                                                   const TPackageOptions& package = {},
                                                   std::string* error = nullptr);

  TFilerDescCls& FilerDescCls() { return *FFilerDescCls; }
  const TFilerDescCls& FilerDescCls() const { return *FFilerDescCls; }
  const std::string& ExpFileName() const { return FExpFileName; }
  int ExpType() const { return FExpType; }
  const std::string& CommImageDescPath() const { return FCommImageDescPath; }
  const std::string& CommImageItemPath() const { return FCommImageItemPath; }
  const std::string& ImageDescPath() const { return FImageDescPath; }
  const std::string& ImageItemPath() const { return FImageItemPath; }
  const std::string& ImageItemPathUrl() const { return FImageItemPathUrl; }
  const std::string& ImageDescPathUrl() const { return FImageDescPathUrl; }
  const std::string& PictureCdnDomain() const { return FPictureCdnDomain; }
  const TPackageOptions& Package() const { return FPackage; }

  // The package folders of an export file: "D/B/" and "D/B_描述图片/", where B is the file
  // name without its ".csv" (without its extension when it has another one).
  static std::string PackageImagePath(const std::string& expFileName);
  static std::string PackageDescPath(const std::string& expFileName);
  // "D/B.zip", the package as one file.
  static std::string PackageZipPath(const std::string& expFileName);

 private:
  TItemExpentOption() = default;

  std::unique_ptr<TFilerDescCls> FFilerDescCls;
  std::string FExpFileName;
  int FExpType = 0;
  std::string FCommImageDescPath;
  std::string FCommImageItemPath;
  std::string FImageDescPath;
  std::string FImageItemPath;
  std::string FImageItemPathUrl;
  std::string FImageDescPathUrl;
  std::string FPictureCdnDomain;
  TPackageOptions FPackage;
};

}  // namespace vistrel
