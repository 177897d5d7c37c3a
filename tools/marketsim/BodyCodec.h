#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vistrel::marketsim {

// How a reply body is sent. Auto follows the request's Accept-Encoding (gzip first).
enum class TBodyEncoding { Auto, None, Gzip, GzipUpper, Deflate, DeflateRaw };

std::optional<TBodyEncoding> BodyEncodingOfName(std::string_view name);
std::string_view BodyEncodingName(TBodyEncoding encoding);
// Auto resolved against an Accept-Encoding header value.
TBodyEncoding ResolveEncoding(TBodyEncoding encoding, std::string_view acceptEncoding);
// The Content-Encoding header for an encoding, empty for none.
std::string_view ContentEncodingHeader(TBodyEncoding encoding);

// Compresses as the encoding says (gzip and GZIP alike; deflate as a zlib stream, deflate-raw
// without the zlib wrapper). None answers the body unchanged.
std::string EncodeBody(std::string_view body, TBodyEncoding encoding);
// Makes the first deflate block of a compressed body invalid (reserved block type), so that
// every inflater fails on it with a data error rather than a short read.
void BreakCompressedBody(std::string& body, TBodyEncoding encoding);
// A gzip stream that inflates to `bytes` zero bytes (rounded up to whole mebibytes), about a
// thousandth of that in size.
std::string GzipOfZeros(size_t bytes);

}  // namespace vistrel::marketsim
