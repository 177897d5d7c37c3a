/*
 * Computes MD5 digests with OpenSSL's one-shot EVP_Digest and renders them with BytesToHex.
 * StrToMd5Hex first recodes the UTF-8 text into the chosen code page, unless that page is UTF-8
 * itself.
 */
#include "core/Digest.h"

#include <openssl/evp.h>

#include "core/CommonFuncs.h"
#include "core/TextCodec.h"

namespace vistrel {

std::string Md5HexOfBytes(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // A failed digest gives an empty string.
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr) != 1) return {};
  return BytesToHex(std::string_view(reinterpret_cast<const char*>(md), len));
}

std::string StrToMd5Hex(const std::string& text, const std::string& codePage) {
  std::string cp = codePage.empty() ? AnsiCodePage() : codePage;
  bool utf8 = cp == "UTF-8" || cp == "utf-8" || cp == "UTF8" || cp == "utf8";
  return Md5HexOfBytes(utf8 ? text : ConvertCodePage(text, "UTF-8", cp));
}

}  // namespace vistrel
