/*
 * Test-side client for the market simulator. It builds the system parameters of a call, signs
 * them, encodes them as a form body, posts the body to the local router path, parses the JSON
 * reply and reads its error code. CallApi chains Signed, FormBody, PostForm and ParseJson in that
 * order, so the signature covers every parameter before encoding. Inflate and the GBK/UTF-8
 * converters are standalone helpers for compressed and GBK-encoded data.
 */
#include "SimClient.h"

#include <iconv.h>
#include <zlib.h>

#include "ApiSign.h"

namespace vistrel::test {

TApiParams SystemParams(const std::string& method, const std::string& appKey) {
  return {{"method", method},
          {"app_key", appKey},
          {"format", "json"},
          {"v", "2.0"},
          {"sign_method", "md5"},
          {"timestamp", marketsim::FormatBeijingTime(marketsim::EpochSecondsNow())}};
}

TApiParams Signed(TApiParams params, const std::string& secret) {
  // The signature is computed from a copy taken before "sign" is inserted, so the new "sign" is
  // not part of what is signed.
  marketsim::TParamList list(params.begin(), params.end());
  params["sign"] = marketsim::SignParams(list, secret);
  return params;
}

std::string FormBody(const TApiParams& params) {
  static const char kHex[] = "0123456789ABCDEF";
  auto encode = [](const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return out;
  };
  std::string body;
  // std::map iterates in key order, so the body lists parameters sorted by name. Names and values
  // are encoded separately, so {"q", "a b/c"} gives "q=a+b%2Fc".
  for (const auto& [name, value] : params) {
    if (!body.empty()) body += '&';
    body += encode(name) + "=" + encode(value);
  }
  return body;
}

httplib::Result PostForm(int port, const std::string& body) {
  httplib::Client client("127.0.0.1", port);
  return client.Post("/router/rest", body, "application/x-www-form-urlencoded");
}

rapidjson::Document ParseJson(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  if (doc.HasParseError()) doc.SetNull();
  return doc;
}

rapidjson::Document CallApi(int port, TApiParams params, const std::string& secret) {
  auto res = PostForm(port, FormBody(Signed(std::move(params), secret)));
  // A failed post has no response, and parsing the empty string is a parse error, so the caller
  // gets a null document.
  return ParseJson(res ? res->body : "");
}

int ErrorCode(const rapidjson::Value& reply) {
  if (!reply.IsObject() || !reply.HasMember("error_response")) return 0;
  const auto& e = reply["error_response"];
  return e.IsObject() && e.HasMember("code") && e["code"].IsInt() ? e["code"].GetInt() : 0;
}

std::optional<std::string> Inflate(const std::string& data, int windowBits) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[16384];
  int rc;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - zs.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

namespace {

std::optional<std::string> Convert(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // The output buffer holds four bytes per input byte plus 16, and one iconv call does the whole
  // conversion. Any failure it reports gives nullopt.
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::optional<std::string> GbkToUtf8(const std::string& bytes) {
  return Convert(bytes, "UTF-8", "GBK");
}
std::string Utf8ToGbk(const std::string& text) {
  // A failed conversion is flattened to an empty string.
  return Convert(text, "GBK", "UTF-8").value_or("");
}

}  // namespace vistrel::test
