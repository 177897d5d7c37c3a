#pragma once
#include <string>
#include <vector>

struct _xmlNode;

namespace vistrel::html {

// Writes `node` as HTML: with `withSelf` its own tags around its content (outerHTML),
// otherwise only its content (innerHTML). Tag and attribute names come out in lower case,
// attribute values in double quotes; void elements get no end tag, script and style content
// is written as it is.
void WriteHtml(const _xmlNode* node, bool withSelf, std::string& out);

// The text under `node` as a reader sees it: runs of blanks become one space, a line break
// element becomes "\n", script and style text is left out.
void WriteText(const _xmlNode* node, std::string& out);

// WriteText of every element named `tag` (lower case; any element for none) under `top`, in
// document order, each cut after `maxBytes` bytes at a character boundary. One walk, whatever
// the nesting: asking each element in turn would read nested content again for every element
// around it.
void WriteTexts(const _xmlNode* top, const char* tag, size_t maxBytes,
                std::vector<std::string>& texts);

// Elements that never have content (img, br, ...); `name` in lower case.
bool IsVoidElement(const char* name);

}  // namespace vistrel::html
