/*
 * Reads a POST body chunk by chunk through the httplib content reader, counting every byte against
 * one limit and every part against kMaxBodyParts. Multipart parts are sorted into Fields or Bytes
 * as their headers arrive, and each data chunk is appended to the part opened last. Any other body
 * goes whole into Raw. On any failure, whether thrown or reported by the reader, all that was read
 * is cleared and Status and Error are set. Size is blamed first, then part count, then an
 * incomplete body.
 */
#include "RequestBody.h"

#include <cstdlib>

namespace vistrel::marketsim {

namespace {

// A part counts as bytes if it is named img or image or carries a file name, whatever its content.
bool IsByteParameter(const httplib::MultipartFormData& part) {
  return part.name == "img" || part.name == "image" || !part.filename.empty();
}

}  // namespace

TRequestBody ReadRequestBody(const httplib::Request& req, const httplib::ContentReader& reader,
                             size_t limit) {
  TRequestBody body;
  size_t total = 0;
  bool tooLarge = false, tooMany = false;
  // Part names count toward the limit as data does, and once over it stays over. For example, 8
  // MiB of data plus a 3-byte name fails the default limit.
  auto room = [&](size_t n) {
    total += n;
    tooLarge = tooLarge || total > limit;
    return !tooLarge;
  };
  bool read = false;
  try {
    if (req.is_multipart_form_data()) {
      body.Multipart = true;
      std::string* current = nullptr;
      read = reader(
          [&](const httplib::MultipartFormData& part) {
            // An unnamed part stops the read, which then ends as a 400 incomplete-body error.
            if (part.name.empty()) return false;
            if (body.Fields.size() + body.Bytes.size() >= kMaxBodyParts) {
              tooMany = true;
              return false;
            }
            auto& list = IsByteParameter(part) ? body.Bytes : body.Fields;
            list.emplace_back(part.name, std::string());
            // current is reset to the new part at each header, so data always goes to the part
            // opened last.
            current = &list.back().second;
            return room(part.name.size());
          },
          [&](const char* data, size_t n) {
            // Data that arrives before any part header stops the read.
            if (!current || !room(n)) return false;
            current->append(data, n);
            return true;
          });
    } else {
      read = reader([&](const char* data, size_t n) {
        if (!room(n)) return false;
        body.Raw.append(data, n);
        return true;
      });
    }
  } catch (const std::exception& e) {
    read = false;
    body.Error = std::string("the body could not be read: ") + e.what();
  }
  if (read) return body;
  body.Fields.clear();
  body.Bytes.clear();
  body.Raw.clear();
  // cpp-httplib refuses a declared length over its bound before reading anything.
  const std::string declared = req.get_header_value("Content-Length");
  // A declared length over the limit turns any failure into 413.
  if (!declared.empty() && std::strtoull(declared.c_str(), nullptr, 10) > limit) tooLarge = true;
  if (tooLarge) {
    body.Status = 413;
    // limit >> 20 gives whole MiB, so the default 8 << 20 reads as 8.
    body.Error = "请求体超过 " + std::to_string(limit >> 20) + "MB";
  } else if (tooMany) {
    body.Status = 400;
    body.Error = "multipart/form-data 的部分超过 " + std::to_string(kMaxBodyParts) + " 个";
  } else {
    body.Status = 400;
    // A message from a caught exception is kept.
    if (body.Error.empty())
      body.Error = body.Multipart ? "请求体不是完整的 multipart/form-data" : "请求体不完整";
  }
  return body;
}

}  // namespace vistrel::marketsim
