#pragma once
#include <string>
#include <string_view>

namespace vistrel {

// Converts text between two iconv code pages; characters that cannot be converted are
// dropped rather than ending the conversion. Empty result when a code page is unknown.
std::string ConvertCodePage(const std::string& text, const std::string& from,
                            const std::string& to);

// The same without loss: false, `out` untouched, when a code page is unknown or a character
// cannot be converted. For text that must come back as it went in (stored secrets).
bool TryConvertCodePage(const std::string& text, const std::string& from, const std::string& to,
                        std::string& out);

// True when iconv converts between UTF-8 and `codePage` in both directions.
bool IsKnownCodePage(const std::string& codePage);

// The "ANSI" code page of the installation (GBK by default), as set in vistrel.conf.
std::string AnsiCodePage();
void SetAnsiCodePage(const std::string& codePage);

std::string Utf8ToAnsi(const std::string& utf8);
std::string AnsiToUtf8(const std::string& ansi);
bool TryUtf8ToAnsi(const std::string& utf8, std::string& ansi);
bool TryAnsiToUtf8(const std::string& ansi, std::string& utf8);

// The one UTF-8 decoder of the program (RFC 3629: no overlong forms, no surrogates, nothing
// past U+10FFFF). Answers the length (1 to 4) of the well-formed sequence that starts `text`,
// or 0 for a malformed one, with `broken` set to the bytes of the broken piece: its lead byte
// and the continuation bytes that fit it, so that one U+FFFD stands for them.
size_t Utf8SequenceLength(std::string_view text, size_t& broken);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Appends UTF-8 text as UTF-16LE bytes; a malformed piece becomes U+FFFD.
void AppendUtf16Le(std::string& out, std::string_view utf8);

}  // namespace vistrel
