#pragma once
#include <string_view>

namespace vistrel {

// A span of bytes in UTF-8 text.
struct TTextSpan {
  int Start = 0;
  int Length = 0;
  bool operator==(const TTextSpan&) const = default;
};

// The HTML tag the caret stands in (or right after) and the tag that closes or opens it, as
// the spans of their names ("div" of "<div class=x>" and of "</div>"). False when the caret
// is in no tag, in a comment, in a tag that needs no partner (void or self-closing) or in one
// whose partner is missing. Tag names compare without regard to ASCII case; comments are
// skipped. `caret` is a byte offset, as the source editor counts positions.
bool MatchTag(std::string_view text, int caret, TTextSpan& here, TTextSpan& partner);

}  // namespace vistrel
