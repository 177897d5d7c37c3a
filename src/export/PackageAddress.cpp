#include "export/PackageAddress.h"

#include <filesystem>
#include <string_view>

#include "core/CommonFuncs.h"

namespace vistrel {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

bool TPackageAddress::ParseTarget(const std::string& text, TPackageOptions& options,
                                  std::string* error) {
  const std::string t = TrimStr(text);
  // Matched after trimming and in any letter case, so " WINE " selects the Wine form; the folder
  // is cleared because that form does not use it.
  if (LowerAscii(t) == "wine") {
    options.TargetForm = TTargetForm::Wine;
    options.TargetFolder.clear();
    return true;
  }
  std::string folder;
  if (!WindowsFolder(t, folder, error)) return false;
  options.TargetForm = TTargetForm::Windows;
  options.TargetFolder = folder;
  return true;
}

bool TPackageAddress::WindowsFolder(const std::string& text, std::string& folder,
                                    std::string* error) {
  std::string f = TrimStr(text);
  for (char& c : f)
    if (c == '/') c = '\\';
  if (f.size() < 2 || !IsDriveLetter(f[0]) || f[1] != ':' || (f.size() > 2 && f[2] != '\\')) {
    Fail(error, f.empty() ? std::string("请填写目标文件夹：须是带盘符的 Windows 完整路径，例如 D:\\上传\\")
                          : "目标文件夹须是带盘符的 Windows 完整路径，例如 D:\\上传\\：" + text);
    return false;
  }
  // Starts after the drive's colon, the one place a colon may stand.
  for (size_t i = 2; i < f.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(f[i]);
    if (c < 0x20 ||
        std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      Fail(error,
           "目标文件夹含有 Windows 的文件夹名不能用的字符（< > : \" | ? * 或控制字符）：" + text);
      return false;
    }
  }
  if (f.back() != '\\') f += '\\';
  folder = f;
  return true;
}

bool TPackageAddress::FolderUrl(const TPackageOptions& options, const std::string& folder,
                                std::string& url, std::string* error) {
  std::string address;
  switch (options.TargetForm) {
    case TTargetForm::RealPath:
      address = "file://" + folder;
      break;
    case TTargetForm::Windows: {
      // The package is copied there whole: its folders keep their names.
      const std::string name = std::filesystem::path(folder).parent_path().filename().string();
      address = "file:///" + options.TargetFolder + name + "\\";
      break;
    }
    case TTargetForm::Wine: {
      std::string path = folder;
      for (char& c : path)
        if (c == '/') c = '\\';
      address = "file:///Z:" + path;
      break;
    }
  }
  if (address.find_first_of("\"\t\r\n") != std::string::npos) {
    Fail(error, "数据包的文件夹 " + folder +
                    " 的地址含有双引号、制表符或换行符，描述里的图片地址会在那里断开；"
                    "请换一个文件夹或文件名。");
    return false;
  }
  url = address;
  return true;
}

std::string TPackageAddress::InHtml(const std::string& address) {
  std::string out;
  out.reserve(address.size());
  for (char c : address) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

}  // namespace vistrel
