#pragma once
#include <filesystem>
#include <string>
#include <string_view>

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

// ASCII letters in lower case, other bytes as they are: the key of a case-blind name lookup.
std::string LowerAscii(std::string_view text);

enum class THexCase { Upper, Lower };

// Two hexadecimal digits for each byte.
std::string BytesToHex(std::string_view bytes, THexCase hexCase = THexCase::Upper);

// Percent-encodes every byte but ASCII letters, digits and the characters in `keep`. Form
// encoding writes a space as "+"; some peers expect lower-case hex digits.
std::string PercentEncode(std::string_view bytes, std::string_view keep, bool spaceAsPlus,
                          THexCase hexCase = THexCase::Upper);

// "file://" URL of an absolute folder or file path, percent-encoding what a URL cannot hold.
std::string PathToFileUrl(const std::string& path);

}  // namespace vistrel
