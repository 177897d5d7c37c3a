/*
 * Decodes HTTP bodies with zlib. DecodeContent picks the stream format from the Content-Encoding,
 * and InflateWith inflates the whole input in 16 KiB chunks, checking each chunk against the room
 * left under maxOut before appending it. For deflate the zlib-wrapped form is tried first, and raw
 * deflate is tried only when that attempt reports Broken.
 */
#include "core/Inflate.h"

#include <strings.h>
#include <zlib.h>

#include "core/CommonFuncs.h"

namespace vistrel {
namespace {

// windowBits selects the format: 16+MAX_WBITS expects a gzip header, MAX_WBITS a zlib wrapper, and
// a negative value raw deflate.
TDecodeResult InflateWith(int windowBits, const std::string& in, std::string& out, size_t maxOut) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) return TDecodeResult::Broken;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  std::string result;
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    // Written as room left rather than as a sum, so it cannot overflow when maxOut is the size_t
    // maximum; result.size() never exceeds maxOut, so the subtraction does not wrap.
    if (sizeof buf - zs.avail_out > maxOut - result.size()) {
      inflateEnd(&zs);
      return TDecodeResult::TooLarge;
    }
    result.append(buf, sizeof buf - zs.avail_out);
    // Z_OK with all input consumed and output space to spare means zlib wants more input than
    // exists, so the loop stops and rc stays short of Z_STREAM_END.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) break;  // truncated input
  }
  inflateEnd(&zs);
  // Every failure path leaves `out` untouched.
  if (rc != Z_STREAM_END) return TDecodeResult::Broken;
  out = std::move(result);
  return TDecodeResult::Ok;
}

}  // namespace

TDecodeResult DecodeContent(const std::string& contentEncoding, std::string body,
                            std::string& out, size_t maxOut) {
  std::string enc = TrimStr(contentEncoding);
  const bool gzip = strcasecmp(enc.c_str(), "gzip") == 0 || strcasecmp(enc.c_str(), "x-gzip") == 0;
  const bool deflate = strcasecmp(enc.c_str(), "deflate") == 0;
  if ((gzip || deflate) && !body.empty()) {
    if (gzip) return InflateWith(16 + MAX_WBITS, body, out, maxOut);
    const TDecodeResult wrapped = InflateWith(MAX_WBITS, body, out, maxOut);
    // A TooLarge from the wrapped attempt is returned as it is; only Broken leads to the raw
    // retry.
    return wrapped == TDecodeResult::Broken ? InflateWith(-MAX_WBITS, body, out, maxOut) : wrapped;
  }
  // Uncompressed and empty bodies are only measured against maxOut, never decoded.
  if (body.size() > maxOut) return TDecodeResult::TooLarge;
  out = std::move(body);
  return TDecodeResult::Ok;
}

}  // namespace vistrel
