#pragma once
#include <string>
#include <system_error>

namespace vistrel {

// A file system error as a seller reads it: the common causes in Chinese, the system's own
// words for the rest.
std::string FileErrorText(const std::error_code& error);

}  // namespace vistrel
