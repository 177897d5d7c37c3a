#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistrel::marketsim {

using TParamList = std::vector<std::pair<std::string, std::string>>;

// Decodes an application/x-www-form-urlencoded text ("+" is a space, %XX a byte). Answers
// nothing when an escape is malformed, so a client's encoding mistake is not papered over.
std::optional<TParamList> ParseForm(std::string_view text);
std::optional<std::string> UrlDecode(std::string_view text, bool plusIsSpace);
// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ (upper-case hex).
std::string UrlEncode(std::string_view bytes);
// The first value of a name, or nothing.
const std::string* FindParam(const TParamList& params, std::string_view name);

std::string HtmlEscape(std::string_view text);
// Escapes "<" and ">" only: the way pages hide markup inside a textarea.
std::string EscapeAngles(std::string_view text);
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);
std::vector<std::string> SplitText(std::string_view text, char separator);
std::string_view TrimText(std::string_view text);

// The site's pages are GBK. Characters GBK lacks become "?".
std::string Utf8ToGbk(std::string_view text);
// Answers nothing when the bytes are not valid GBK.
std::optional<std::string> GbkToUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

}  // namespace vistrel::marketsim
