#pragma once
#include <httplib.h>

#include <string>

#include "SimText.h"

namespace vistrel::marketsim {

// The body of a POST as the stand-in reads it: a form (or any other text) whole, or the parts
// of a multipart/form-data body. Byte parameters (the parts named "img" or "image", and any
// part carrying a file name) are kept apart: the platform leaves them out of the signature.
struct TRequestBody {
  std::string Raw;    // the body of any request that is not multipart
  bool Multipart = false;
  TParamList Fields;  // text parts, in order
  TParamList Bytes;   // byte parts: name and bytes
  int Status = 0;     // 0: read; else the HTTP status of the refusal
  std::string Error;  // why the body could not be read
};

// The largest body: a 3 MB picture with the other parameters and room to spare, so that the
// platform's own size refusal is what a client sees.
inline constexpr size_t kMaxRequestBody = 8u << 20;
inline constexpr size_t kMaxBodyParts = 256;

// Reads the body through cpp-httplib's reader within the bounds above. Never throws.
TRequestBody ReadRequestBody(const httplib::Request& req, const httplib::ContentReader& reader,
                             size_t limit = kMaxRequestBody);

}  // namespace vistrel::marketsim
