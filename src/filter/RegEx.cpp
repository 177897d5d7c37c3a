#include "filter/RegEx.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <vector>

namespace vistrel {
namespace {

std::string Pcre2Message(int code) {
  switch (code) {
    // Limits that bound a match's work, met by patterns that backtrack without end, such as
    // "(a+)+$" on a long text without a match.
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
      return "匹配的回溯步数超过上限，规则对这段文字过于复杂，请改写规则";
    case PCRE2_ERROR_NOMEMORY:
      return "内存不足";
    default:
      break;
  }
  PCRE2_UCHAR buf[256];
  if (pcre2_get_error_message(code, buf, sizeof buf) < 0) return "error " + std::to_string(code);
  return reinterpret_cast<const char*>(buf);
}

// One piece of a replacement text: literal text, or a group reference when Group >= 0.
struct TRepPiece {
  std::string Text;
  int Group = -1;
};

// Splits `rep` once per call into literal runs and group references, so that the copy loop
// below does no parsing per match.
std::vector<TRepPiece> ParseReplacement(const std::string& rep, uint32_t groupCount) {
  std::vector<TRepPiece> pieces;
  std::string literal;
  auto flush = [&] {
    if (!literal.empty()) pieces.push_back({std::move(literal), -1});
    literal.clear();
  };
  for (size_t i = 0; i < rep.size(); ++i) {
    char c = rep[i];
    if ((c != '$' && c != '\\') || i + 1 == rep.size()) {
      literal += c;
      continue;
    }
    char next = rep[i + 1];
    if (next == '$' || (c == '\\' && next == '\\')) {
      literal += next;
      ++i;
    } else if (next >= '0' && next <= '9') {
      // "$12" is group 12 only when the pattern has that many groups, otherwise group 1
      // followed by the digit 2.
      int group = next - '0';
      size_t end = i + 2;
      while (end < rep.size() && rep[end] >= '0' && rep[end] <= '9') {
        int longer = group * 10 + (rep[end] - '0');
        if (static_cast<uint32_t>(longer) > groupCount) break;
        group = longer;
        ++end;
      }
      flush();
      pieces.push_back({{}, group});
      i = end - 1;
    } else {
      literal += c;
    }
  }
  flush();
  return pieces;
}

}  // namespace

namespace {
pcre2_code* CompilePattern(const std::string& pattern, int& errorCode, PCRE2_SIZE& errorOffset) {
  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(ctx, PCRE2_NEWLINE_ANY);
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                    PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset, ctx);
  pcre2_compile_context_free(ctx);
  return code;
}
}  // namespace

std::shared_ptr<const TRegEx> TRegEx::Compile(const std::string& pattern, std::string* error) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = CompilePattern(pattern, errorCode, errorOffset);
  if (!code) {
    if (error)
      *error = "正则表达式“" + pattern + "”无效：" + Pcre2Message(errorCode) + "（位置 " +
               std::to_string(errorOffset) + "）";
    return nullptr;
  }
  // Without JIT the interpreter still gives the same answers, only slower.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return std::shared_ptr<const TRegEx>(new TRegEx(pattern, code));
}

bool TRegEx::IsValid(const std::string& pattern) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = CompilePattern(pattern, errorCode, errorOffset);
  pcre2_code_free(code);
  return code != nullptr;
}

TRegEx::~TRegEx() { pcre2_code_free(FCode); }

bool TRegEx::Replace(const std::string& subject, const std::string& rep, std::string& out,
                     std::string* error) const {
  uint32_t groupCount = 0;
  pcre2_pattern_info(FCode, PCRE2_INFO_CAPTURECOUNT, &groupCount);
  const std::vector<TRepPiece> pieces = ParseReplacement(rep, groupCount);

  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
      pcre2_match_data_create_from_pattern(FCode, nullptr), &pcre2_match_data_free);
  if (!md) {
    if (error) *error = "正则表达式“" + FPattern + "”执行失败：内存不足";
    return false;
  }
  auto tooLong = [&] {
    if (error)
      *error = "正则表达式“" + FPattern + "”执行失败：结果超过 " +
               std::to_string(kMaxResultBytes >> 20) + " MB";
    return false;
  };
  const auto* subj = reinterpret_cast<PCRE2_SPTR>(subject.data());
  const size_t len = subject.size();
  std::string result;
  size_t copied = 0, start = 0;
  bool matched = false;
  uint32_t options = 0;
  while (start <= len) {
    int rc = pcre2_match(FCode, subj, len, start, options, md.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    if (rc < 0 || ov[0] > ov[1]) {
      if (error)
        *error = "正则表达式“" + FPattern + "”执行失败：" +
                 (rc < 0 ? Pcre2Message(rc) : std::string("\\K in a look-around"));
      return false;
    }
    if (!matched) result.reserve(len + len / 8);
    matched = true;
    result.append(subject, copied, ov[0] - copied);
    for (const TRepPiece& p : pieces) {
      if (p.Group < 0) {
        result += p.Text;
      } else if (p.Group < rc && ov[2 * p.Group] != PCRE2_UNSET) {
        result.append(subject, ov[2 * p.Group], ov[2 * p.Group + 1] - ov[2 * p.Group]);
      }
    }
    if (result.size() > kMaxResultBytes) return tooLong();
    copied = ov[1];
    // After an empty match the next one must not be empty at the same place. The search is
    // not anchored there: anchoring at match time bypasses the JIT, and the interpreter's
    // check of the rest of the subject on every call made empty matches quadratic.
    options = ov[0] == ov[1] ? PCRE2_NOTEMPTY_ATSTART : 0;
    start = ov[1];
  }
  if (!matched) {
    out = subject;
    return true;
  }
  result.append(subject, copied, std::string::npos);
  if (result.size() > kMaxResultBytes) return tooLong();
  out = std::move(result);
  return true;
}

}  // namespace vistrel
