#pragma once
#include <string>

namespace vistrel {

// Decodes a body by its Content-Encoding, compared without regard to case: "gzip" (or
// "x-gzip") and "deflate" (zlib-wrapped or raw, as servers send both) are inflated, anything
// else is copied. False when a compressed body is broken or truncated.
bool DecodeContent(const std::string& contentEncoding, const std::string& body, std::string& out);

}  // namespace vistrel
