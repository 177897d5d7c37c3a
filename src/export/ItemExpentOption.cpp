#include "export/ItemExpentOption.h"

#include <strings.h>

#include <filesystem>

#include "core/CommonFuncs.h"
#include "core/FileErrors.h"
#include "core/InstallConfig.h"
#include "core/MyComm.h"
#include "export/PackageAddress.h"

namespace vistrel {
namespace {

// "D/" and "B" of an export file name.
std::pair<std::string, std::string> SplitPackageName(const std::string& expFileName) {
  std::filesystem::path file = std::filesystem::absolute(expFileName).lexically_normal();
  std::string folder = WithTrailingSeparator(file.parent_path().string());
  std::string name = file.filename().string();
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".csv") == 0)
    name.resize(name.size() - 4);
  else if (file.has_extension())
    name = file.stem().string();
  return {folder, name};
}

bool MakeFolder(const std::string& folder, std::string* error) {
  std::error_code made, looked;
  std::filesystem::create_directories(folder, made);
  if (std::filesystem::is_directory(folder, looked)) return true;
  // Why it could not be made, not why it is not there afterwards.
  if (error)
    *error = "无法创建图片文件夹 " + folder + "：" +
             (made ? FileErrorText(made) : std::string("同名的文件已存在"));
  return false;
}

}  // namespace

std::string TItemExpentOption::PackageImagePath(const std::string& expFileName) {
  auto [folder, name] = SplitPackageName(expFileName);
  return folder + name + "/";
}

std::string TItemExpentOption::PackageDescPath(const std::string& expFileName) {
  auto [folder, name] = SplitPackageName(expFileName);
  return folder + name + "_描述图片/";
}

std::string TItemExpentOption::PackageZipPath(const std::string& expFileName) {
  auto [folder, name] = SplitPackageName(expFileName);
  return folder + name + ".zip";
}

std::unique_ptr<TItemExpentOption> TItemExpentOption::Create(const std::string& expFileName,
                                                             int expType,
                                                             const TPackageOptions& package,
                                                             std::string* error) {
  std::unique_ptr<TItemExpentOption> option(new TItemExpentOption());
  option->FExpFileName = expFileName;
  option->FExpType = expType;
  option->FFilerDescCls = std::make_unique<TFilerDescCls>();
  // Without the owner's rules the items would go out with the other shop's nick and texts.
  std::string rulesError;
  if (!option->FFilerDescCls->ReadData(TFilerDescCls::FilerFile(), &rulesError)) {
    if (error)
      *error = rulesError + "。请先在“参数设置”中检查并保存规则（原文件会另存一份），再导出";
    return nullptr;
  }
  // Patterns are compiled once for the whole run; a bad one is left to fail the item that
  // needs it, as a run does.
  option->FFilerDescCls->PrepareRegEx();
  option->FImageItemPath = PackageImagePath(expFileName);
  option->FImageDescPath = PackageDescPath(expFileName);
  option->FPackage = package;
  if (!TPackageAddress::FolderUrl(package, option->FImageItemPath, option->FImageItemPathUrl,
                                  error) ||
      !TPackageAddress::FolderUrl(package, option->FImageDescPath, option->FImageDescPathUrl,
                                  error))
    return nullptr;
  if (!MakeFolder(option->FImageItemPath, error) || !MakeFolder(option->FImageDescPath, error))
    return nullptr;
  option->FCommImageItemPath = WithTrailingSeparator(MyComm->ImageItemPath());
  option->FCommImageDescPath = WithTrailingSeparator(MyComm->ImageDescPath());
  option->FPictureCdnDomain = InstallConfig().PictureCdnDomain();
  return option;
}

}  // namespace vistrel
