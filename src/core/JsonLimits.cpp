/*
 * Builds refusal messages for JSON texts. JsonRefusal locates the failure as a line number and
 * byte offset, then picks one wording: too deep, cut short at the end, or a text chosen by
 * RapidJSON's error code. JsonTooLarge reports a size over the limit. Both serve ParseJsonWithin
 * in the header.
 */
#include "core/JsonLimits.h"

#include <algorithm>

namespace vistrel {
namespace {

// Several codes share one text; any code not listed gets the general incomplete-or-unknown-value
// wording.
const char* ParseErrorText(rapidjson::ParseErrorCode code) {
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
      return "文件是空的";
    case rapidjson::kParseErrorDocumentRootNotSingular:
      return "内容结束后还有多余的字符";
    case rapidjson::kParseErrorObjectMissName:
    case rapidjson::kParseErrorObjectMissColon:
      return "缺少名称或冒号";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      return "缺少逗号或“}”";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      return "缺少逗号或“]”";
    case rapidjson::kParseErrorStringMissQuotationMark:
      return "文字缺少结尾的引号";
    case rapidjson::kParseErrorStringEscapeInvalid:
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      return "文字中有不正确的转义";
    case rapidjson::kParseErrorStringInvalidEncoding:
      return "文字不是 UTF-8 编码";
    case rapidjson::kParseErrorNumberTooBig:
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
      return "数字不正确";
    default:
      return "内容不完整或有不认识的值";
  }
}

std::string Megabytes(size_t bytes) {
  // Truncating shifts: 32<<20 gives "32 MB", 4000 bytes give "3 KB", and anything under 1024 gives
  // "0 KB".
  const size_t mib = bytes >> 20;
  return mib > 0 ? std::to_string(mib) + " MB" : std::to_string(bytes >> 10) + " KB";
}

}  // namespace

std::string JsonRefusal(std::string_view text, size_t offset, rapidjson::ParseErrorCode code,
                        bool tooDeep, unsigned maxDepth) {
  // Clamped so the newline count never reads past the text.
  offset = std::min(offset, text.size());
  const auto line = 1 + std::count(text.begin(), text.begin() + offset, '\n');
  std::string place =
      "JSON 在第 " + std::to_string(line) + " 行（第 " + std::to_string(offset) + " 字节）处";
  if (tooDeep) return place + "嵌套超过 " + std::to_string(maxDepth) + " 层，不予读取";
  // A text that stops in the middle of a value was most likely cut short.
  if (offset == text.size() && code != rapidjson::kParseErrorDocumentEmpty)
    return place + "有误：内容在结尾处中断（可能被截断）";
  // Reached when the parser stopped before the end, or when the document is empty.
  return place + "有误：" + ParseErrorText(code);
}

std::string JsonTooLarge(size_t bytes, const TJsonLimits& limits) {
  return "JSON 有 " + std::to_string(bytes) + " 字节，超过 " + Megabytes(limits.MaxBytes) +
         " 的上限，不予读取";
}

}  // namespace vistrel
