#pragma once
#include <cstddef>
#include <limits>
#include <string>

namespace vistrel {

enum class TDecodeResult { Ok, Broken, TooLarge };

// Decodes a body by its Content-Encoding, compared without regard to case: "gzip" (or
// "x-gzip") and "deflate" (zlib-wrapped or raw, as servers send both) are inflated, anything
// else is copied. An empty body is an empty reply whatever the encoding. Broken when a
// compressed body is broken or truncated; TooLarge as soon as the result would pass
// `maxOut` bytes (inflation stops there). `out` is set only when Ok.
TDecodeResult DecodeContent(const std::string& contentEncoding, std::string body,
                            std::string& out, size_t maxOut = std::numeric_limits<size_t>::max());

}  // namespace vistrel
