#pragma once
#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vistrel {

// How deep and how large a JSON text from outside may be. Our own files nest three levels and
// an item reply six; a text deeper than MaxDepth or longer than MaxBytes is refused before it
// costs more than reading it once.
struct TJsonLimits {
  unsigned MaxDepth;
  size_t MaxBytes;
};

// The rule file: a few kilobytes of rules, prefixes and suffixes in practice.
inline constexpr TJsonLimits kRuleFileJson{64, 4u << 20};
// A saved task list: about 200 bytes a task, so some 300,000 tasks.
inline constexpr TJsonLimits kTaskListJson{64, 64u << 20};
// An API reply: the transfer's own bound for replies (TReplyLimits::kApi).
inline constexpr TJsonLimits kApiReplyJson{64, 32u << 20};

// Why a text was refused, in the words a seller reads: "JSON 在第 L 行（第 O 字节）处…".
std::string JsonRefusal(std::string_view text, size_t offset, rapidjson::ParseErrorCode code,
                        bool tooDeep, unsigned maxDepth);
std::string JsonTooLarge(size_t bytes, const TJsonLimits& limits);

namespace json_detail {

// Passes every event on to `Handler` and stops the reader at the first container past the
// allowed depth.
template <class Handler>
class TDepthGuard {
 public:
  TDepthGuard(Handler& handler, unsigned maxDepth) : FHandler(handler), FMaxDepth(maxDepth) {}
  bool TooDeep() const { return FTooDeep; }

  bool Null() { return FHandler.Null(); }
  bool Bool(bool b) { return FHandler.Bool(b); }
  bool Int(int i) { return FHandler.Int(i); }
  bool Uint(unsigned u) { return FHandler.Uint(u); }
  bool Int64(int64_t i) { return FHandler.Int64(i); }
  bool Uint64(uint64_t u) { return FHandler.Uint64(u); }
  bool Double(double d) { return FHandler.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
    return FHandler.RawNumber(s, n, copy);
  }
  bool String(const char* s, rapidjson::SizeType n, bool copy) {
    return FHandler.String(s, n, copy);
  }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return FHandler.Key(s, n, copy); }
  bool StartObject() { return Enter() && FHandler.StartObject(); }
  bool EndObject(rapidjson::SizeType members) {
    --FDepth;
    return FHandler.EndObject(members);
  }
  bool StartArray() { return Enter() && FHandler.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) {
    --FDepth;
    return FHandler.EndArray(elements);
  }

 private:
  bool Enter() {
    if (++FDepth <= FMaxDepth) return true;
    FTooDeep = true;
    return false;
  }

  Handler& FHandler;
  const unsigned FMaxDepth;
  unsigned FDepth = 0;
  bool FTooDeep = false;
};

}  // namespace json_detail

// The one way a JSON text from outside is read: without recursion (RapidJSON's iterative
// reader), refused past `limits`. A document it accepts is shallow enough for anything that
// walks it recursively (RapidJSON's writer, comparisons, copies). False, `doc` null and the
// reason with its place in `why`, when the text is refused; `Flags` are RapidJSON's.
template <unsigned Flags = rapidjson::kParseDefaultFlags>
bool ParseJsonWithin(rapidjson::Document& doc, std::string_view text, const TJsonLimits& limits,
                     std::string* why = nullptr) {
  doc.SetNull();
  if (text.size() > limits.MaxBytes) {
    if (why) *why = JsonTooLarge(text.size(), limits);
    return false;
  }
  rapidjson::ParseResult result;
  bool tooDeep = false;
  auto generate = [&](rapidjson::Document& handler) {
    json_detail::TDepthGuard<rapidjson::Document> guard(handler, limits.MaxDepth);
    rapidjson::MemoryStream bytes(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
    rapidjson::Reader reader;
    result = reader.Parse<Flags | rapidjson::kParseIterativeFlag>(in, guard);
    tooDeep = guard.TooDeep();
    return !result.IsError();
  };
  doc.Populate(generate);
  if (!result.IsError()) return true;
  doc.SetNull();
  if (why) *why = JsonRefusal(text, result.Offset(), result.Code(), tooDeep, limits.MaxDepth);
  return false;
}

}  // namespace vistrel
