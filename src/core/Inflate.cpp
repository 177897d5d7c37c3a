#include "core/Inflate.h"

#include <strings.h>
#include <zlib.h>

#include "core/CommonFuncs.h"

namespace vistrel {
namespace {

bool InflateWith(int windowBits, const std::string& in, std::string& out) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) return false;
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
    result.append(buf, sizeof buf - zs.avail_out);
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) break;  // truncated input
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return false;
  out = std::move(result);
  return true;
}

}  // namespace

bool DecodeContent(const std::string& contentEncoding, const std::string& body, std::string& out) {
  std::string enc = TrimStr(contentEncoding);
  if (strcasecmp(enc.c_str(), "gzip") == 0 || strcasecmp(enc.c_str(), "x-gzip") == 0)
    return InflateWith(16 + MAX_WBITS, body, out);
  if (strcasecmp(enc.c_str(), "deflate") == 0)
    return InflateWith(MAX_WBITS, body, out) || InflateWith(-MAX_WBITS, body, out);
  out = body;
  return true;
}

}  // namespace vistrel
