#pragma once
#include <string>

namespace vistrel::test {

// Pseudo-random, badly formed HTML of about `bytes` bytes: unclosed and stray end tags, bare
// ampersands, unquoted attributes, comments, scripts, tables, Chinese text. Same seed, same
// text.
std::string MakeMessyHtml(size_t bytes, unsigned seed);

// `depth` nested elements around a line of text.
std::string MakeDeepHtml(int depth);

}  // namespace vistrel::test
