#pragma once
#include <string>

namespace vistrel {

// Converts text between two iconv code pages; characters that cannot be converted are
// dropped rather than ending the conversion. Empty result when a code page is unknown.
std::string ConvertCodePage(const std::string& text, const std::string& from, const std::string& to);

// The "ANSI" code page of the installation (GBK by default), as set in vistrel.conf.
std::string AnsiCodePage();
void SetAnsiCodePage(const std::string& codePage);

std::string Utf8ToAnsi(const std::string& utf8);
std::string AnsiToUtf8(const std::string& ansi);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const std::string& text);

}  // namespace vistrel
