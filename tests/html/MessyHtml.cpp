/*
 * Builds HTML for the parser tests. MakeMessyHtml appends pieces drawn at random from a fixed list
 * of malformed fragments until the size is reached. MakeDeepHtml nests alternating divs and spans
 * around a line of text and adds a paragraph after it.
 */
#include "MessyHtml.h"

#include <random>

namespace vistrel::test {

std::string MakeMessyHtml(size_t bytes, unsigned seed) {
  static const char* kPieces[] = {
      "<div class=box>",
      "</div>",
      "<p>段落文字，包含中文。",
      "<a href=\"item.htm?id=12345&spm=a1\">宝贝 <b>链接</a></b>",
      "<img src=http://img.example.com/a.jpg?x=1 border=0>",
      "<table><tr><td>单元格<td>cell</tr>",
      "</table>",
      "<!-- comment -- with dashes -->",
      "<script>if (a < b && c > d) { x = '</p>'; }</script>",
      "<span style='color:red'>red & bold",
      "</span></i></u>",
      "<ul><li>one<li>two</ul>",
      "&nbsp;&amp;&lt;&#x4E2D;&#25991;&unknown;",
      "<textarea>&lt;a href=&quot;detail.htm?id=9&quot;&gt;x&lt;/a&gt;</textarea>",
      "<map name=m><area shape=rect coords=0,0,1,1 href=x></map>",
      "<font size=3 color=#ff0000>文字",
      "<br><br/><hr>",
      "<<>>\"'",
      "<select><option>a<option selected>b</select>",
      "</body></html><body>",
  };
  std::mt19937 rng(seed);
  // The engine's sequence is fixed by the standard for a given seed, but how
  // uniform_int_distribution maps it to indices is left to each library. "Same seed, same text"
  // therefore holds within one standard library only.
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  std::string html;
  html.reserve(bytes + 256);
  while (html.size() < bytes) html += kPieces[pick(rng)];
  return html;
}

std::string MakeDeepHtml(int depth) {
  std::string html;
  html.reserve(static_cast<size_t>(depth) * 12 + 32);
  // The closing loop runs from depth-1 down to 0 with the same parity test, so each end tag
  // matches its open tag. Depth 3 gives <div><span><div>text</div></span></div><p>after</p>.
  for (int i = 0; i < depth; ++i) html += (i % 2) ? "<span>" : "<div>";
  html += "深处的文字";
  for (int i = depth - 1; i >= 0; --i) html += (i % 2) ? "</span>" : "</div>";
  html += "<p>after</p>";
  return html;
}

}  // namespace vistrel::test
