/*
 * Maps errno values of the generic and system categories to short Chinese messages. Any other
 * category, or any other errno, falls back to the error's own message().
 */
#include "core/FileErrors.h"

#include <cerrno>

namespace vistrel {

std::string FileErrorText(const std::error_code& error) {
  if (error.category() != std::generic_category() && error.category() != std::system_category())
    return error.message();
  switch (error.value()) {
    case EACCES:
    case EPERM:
      return "没有权限";
    case ENOENT:
      return "文件夹不存在";
    case ENOTDIR:
      return "路径中有一段不是文件夹";
    case EEXIST:
      return "已有同名的文件";
    case ENOSPC:
      return "磁盘已满";
    case EROFS:
      return "文件系统只读";
    case ENAMETOOLONG:
      return "路径太长";
    default:
      return error.message();
  }
}

}  // namespace vistrel
