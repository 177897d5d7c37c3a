#pragma once
#include <string>
#include <vector>

namespace vistrel {

class TDxHtmlParser;

// Appends the trimmed "src" of every "img" element of a description, in document order and
// repeats included, to `list`; answers the list's length. The download fetches these pictures
// and the export points them at its copies.
int GetDescImageList(const std::string& html, std::vector<std::string>& list);
// The same from a description already loaded into `parser`.
int GetDescImageList(TDxHtmlParser& parser, std::vector<std::string>& list);

}  // namespace vistrel
