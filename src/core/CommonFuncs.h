#pragma once
#include <string>

namespace vistrel {

// The program's version, "%d.%d.%d.%d".
std::string GetFileVer();

// Folder of the running program file, ending in a path separator.
std::string GetAppPath();

// A new random identifier as 32 lower-case hexadecimal digits.
std::string NewGuidName();

// Adds a trailing path separator when the folder text has none (empty stays empty).
std::string WithTrailingSeparator(const std::string& folder);

std::string TrimStr(const std::string& text);

// The whole text as a decimal integer (blanks around allowed); false otherwise.
bool TryStrToInt(const std::string& text, int& value);
bool TryStrToInt64(const std::string& text, long long& value);

// "file://" URL of an absolute folder or file path, percent-encoding what a URL cannot hold.
std::string PathToFileUrl(const std::string& path);

}  // namespace vistrel
