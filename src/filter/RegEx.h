#pragma once
#include <memory>
#include <string>

struct pcre2_real_code_8;

namespace vistrel {

// A compiled regular expression over UTF-8 text, case-sensitive, in which any line-break
// sequence ends a line. A compiled pattern is read-only and may be shared between threads;
// each call makes its own match data.
class TRegEx {
 public:
  // nullptr, with the pattern and PCRE2's message in `error`, when the pattern is invalid.
  static std::shared_ptr<const TRegEx> Compile(const std::string& pattern,
                                               std::string* error = nullptr);
  // Whether the pattern compiles, without keeping or optimizing it.
  static bool IsValid(const std::string& pattern);
  ~TRegEx();
  TRegEx(const TRegEx&) = delete;
  TRegEx& operator=(const TRegEx&) = delete;

  // The longest text a replacement may make: a rule that matches the empty string inserts its
  // replacement between every two characters, and a few such rules in a row grow a description
  // geometrically.
  static constexpr size_t kMaxResultBytes = 16u << 20;

  const std::string& Pattern() const { return FPattern; }

  // Every non-overlapping match replaced by `rep`, in which "$n" or "\n" stands for the text of
  // group n (0: the whole match) and "$$", "\$" and "\\" for the character itself. False, with
  // the reason in `error`, when the matcher gives up (a limit of PCRE2 was reached) or the
  // result would pass kMaxResultBytes.
  bool Replace(const std::string& subject, const std::string& rep, std::string& out,
               std::string* error = nullptr) const;

 private:
  TRegEx(std::string pattern, pcre2_real_code_8* code)
      : FPattern(std::move(pattern)), FCode(code) {}

  std::string FPattern;
  pcre2_real_code_8* FCode;
};

}  // namespace vistrel
