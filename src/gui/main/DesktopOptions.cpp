/*
 * Reads the desktop program's own command-line options into TDesktopOptions before Qt starts,
 * printing the help or version text on request.
 */
#include "gui/main/DesktopOptions.h"

#include <string>

#include "core/CommonFuncs.h"

namespace vistrel {

namespace {

constexpr const char* kHelp =
    "用法：vistrel [选项]\n"
    "Vistrel 桌面程序：下载其他店铺的宝贝到本地，按您的规则导出为淘宝助理、拍拍助理的数据包。\n"
    "\n"
    "选项：\n"
    "  --home 文件夹   主文件夹（vistrel.conf、Filer.dat 和图片文件夹）\n"
    "  --data 文件夹   Data.db 所在的文件夹\n"
    "  --version       显示版本后退出\n"
    "  -h, --help      显示本说明后退出\n"
    "\n"
    "命令行程序：vistrel-cli --help；手册：man vistrel。\n";

}  // namespace

std::optional<int> ReadDesktopOptions(int argc, const char* const* argv, TDesktopOptions& options,
                                      std::ostream& out, std::ostream& err) {
  // Arguments it does not know are skipped, and a repeated option keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      out << kHelp;
      return 0;
    }
    if (arg == "--version") {
      out << "vistrel " << GetFileVer() << '\n';
      return 0;
    }
    // --home and --data are accepted as "--home dir" or "--home=dir". A trailing "--home" without
    // a value, or "--home=", reaches the empty check.
    for (auto [name, folder] : {std::pair{"--home", &options.Home}, {"--data", &options.Data}}) {
      const std::string option = name;
      std::string value;
      if (arg == option && i + 1 < argc)
        value = argv[++i];
      else if (arg.rfind(option + "=", 0) == 0)
        value = arg.substr(option.size() + 1);
      else if (arg != option)
        continue;
      if (value.empty()) {
        err << "vistrel：选项 " << option << " 后面需要一个文件夹\n";
        return 2;
      }
      *folder = value;
    }
  }
  // Nothing requested that the program stop, so start-up continues.
  return std::nullopt;
}

}  // namespace vistrel
