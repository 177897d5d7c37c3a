#pragma once
#include <string>

namespace vistrel {

// 32 upper-case hexadecimal digits of the MD5 of `bytes` as they are.
std::string Md5HexOfBytes(const std::string& bytes);

// MD5 of the text's bytes in `codePage` ("UTF-8", "GBK", ...); the installation's ANSI code
// page when none is given. The text itself is UTF-8.
std::string StrToMd5Hex(const std::string& text, const std::string& codePage = {});

}  // namespace vistrel
