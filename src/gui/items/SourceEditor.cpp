/*
 * Configures a QScintilla editor for HTML source, numbers its lines from 0 in a text margin, marks
 * the tag under the caret with its partner, and adds whole-text search and replace. The
 * constructor sets font, margins, indentation and an indicator, then connects line-count changes
 * to NumberLines and caret or text changes to MarkMatchingTag. MarkMatchingTag passes Scintilla's
 * raw UTF-8 buffer to MatchTag, keeps the spans it returns and repaints the indicator. Find,
 * ReplaceNext and ReplaceAll all use findFirst/findNext, and ReplaceNext relies on the selection a
 * previous Find left.
 */
#include "gui/items/SourceEditor.h"

#include <algorithm>

#include "gui/widgets/Appearance.h"

namespace vistrel {

namespace {
constexpr int kTagIndicator = 8;  // the first indicator left to applications
constexpr int kFontPixels = 13;
constexpr int kTabWidth = 2;
}  // namespace

TSourceEditor::TSourceEditor(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);

  // QScintilla takes point sizes only; 13 pixels on this screen.
  QFont font;
  QStringList families{QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                       QStringLiteral("Monospace")};
  // The CJK family comes after the Latin monospaced families, so it is only reached for glyphs
  // those lack.
  if (QString cjk = CjkFontFamily(); !cjk.isEmpty()) families << cjk;
  font.setFamilies(families);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  const qreal dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
  // Points are 1/72 inch, so at 96 dpi 13 pixels give 13 * 72 / 96 = 9.75 pt; a non-positive dpi
  // falls back to 96.
  font.setPointSizeF(kFontPixels * 72.0 / dpi);

  auto* lexer = new QsciLexerHTML(this);
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  setLexer(lexer);
  setFont(font);

  // Line numbers from 0 cannot come from Scintilla's own number margin.
  setMarginType(0, TextMarginRightJustified);
  setMarginsFont(font);
  setMarginsForegroundColor(QColor(0x6b, 0x72, 0x80));
  setMarginsBackgroundColor(QColor(0xf3, 0xf4, 0xf6));
  setMarginWidth(1, 0);
  SendScintilla(SCI_SETMARGINLEFT, 0, 6L);
  connect(this, &QsciScintilla::linesChanged, this, &TSourceEditor::NumberLines);

  setAutoIndent(true);
  setIndentationsUseTabs(false);
  setTabWidth(kTabWidth);
  setTabIndents(true);
  setBackspaceUnindents(true);
  setIndentationGuides(true);
  setWrapMode(WrapNone);
  setScrollWidthTracking(true);
  SendScintilla(SCI_SETVIRTUALSPACEOPTIONS,
                static_cast<unsigned long>(SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION));
  setCaretLineVisible(true);
  setCaretLineBackgroundColor(QColor(0xec, 0xfd, 0xf5));
  setBraceMatching(NoBraceMatch);
  setEolMode(EolWindows);

  indicatorDefine(StraightBoxIndicator, kTagIndicator);
  setIndicatorForegroundColor(QColor(0x10, 0xb9, 0x81), kTagIndicator);
  setIndicatorDrawUnder(true, kTagIndicator);
  SendScintilla(SCI_INDICSETALPHA, kTagIndicator, 110);
  SendScintilla(SCI_INDICSETOUTLINEALPHA, kTagIndicator, 220);
  connect(this, &QsciScintilla::cursorPositionChanged, this, &TSourceEditor::MarkMatchingTag);
  connect(this, &QsciScintilla::textChanged, this, &TSourceEditor::MarkMatchingTag);
  // At construction the document has one line and FNumberedLines is -1, so this numbers that line
  // before any linesChanged arrives.
  NumberLines();
}

void TSourceEditor::LoadText(const QString& text) {
  setText(text);
  // Keep the line ends the text came with, so typing does not mix them.
  int lf = text.indexOf(QLatin1Char('\n'));
  // "a\r\nb" gives Windows ends and "a\nb" gives Unix; a text with no '\n' keeps the Windows
  // default.
  setEolMode(lf > 0 && text[lf - 1] == QLatin1Char('\r') ? EolWindows
             : lf >= 0                                   ? EolUnix
                                                         : EolWindows);
  // setText is itself undoable; emptying the undo buffer stops undo from bringing back the
  // previous document.
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  setModified(false);
  setCursorPosition(0, 0);
}

void TSourceEditor::ReplaceText(const QString& text) {
  beginUndoAction();
  setText(text);
  endUndoAction();
}

int TSourceEditor::CurrentPosition() const {
  return static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
}

bool TSourceEditor::Find(const QString& text, const TFindOptions& options, bool forward) {
  if (text.isEmpty()) return false;
  // Backwards from the start of the selection, so the match just found is not found again.
  int from = forward ? static_cast<int>(SendScintilla(SCI_GETSELECTIONEND))
                     : static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
  int line = 0, index = 0;
  lineIndexFromPosition(from, &line, &index);
  return findFirst(text, options.RegularExpression, options.CaseSensitive, options.WholeWord, true,
                   forward, line, index, true, false, options.RegularExpression);
}

bool TSourceEditor::ReplaceNext(const QString& text, const QString& replacement,
                                const TFindOptions& options) {
  if (text.isEmpty()) return false;
  // Find again from the selection's start: the match there is the one to replace.
  const int selStart = static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
  const int selEnd = static_cast<int>(SendScintilla(SCI_GETSELECTIONEND));
  int line = 0, index = 0;
  lineIndexFromPosition(selStart, &line, &index);
  if (!findFirst(text, options.RegularExpression, options.CaseSensitive, options.WholeWord, true,
                 true, line, index, true, false, options.RegularExpression))
    return false;
  const int foundStart = static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
  const int foundEnd = static_cast<int>(SendScintilla(SCI_GETSELECTIONEND));
  // Replaces only when the search landed exactly on a non-empty prior selection; otherwise the
  // selection was no match, and the match just found stays selected for the next call.
  if (foundStart == selStart && foundEnd == selEnd && selStart != selEnd) {
    replace(replacement);
    // The replacement is left selected, so a forward Find starts after it and selects the next
    // match.
    Find(text, options, true);
  }
  return true;
}

int TSourceEditor::ReplaceAll(const QString& text, const QString& replacement,
                              const TFindOptions& options) {
  if (text.isEmpty()) return 0;
  int count = 0;
  beginUndoAction();
  // Starts at 0,0 without wrapping, so each match is visited once and the loop ends when findNext
  // reaches the end.
  bool found = findFirst(text, options.RegularExpression, options.CaseSensitive, options.WholeWord,
                         false, true, 0, 0, false, false, options.RegularExpression);
  // An empty match would be found at the same place forever; each step must move on.
  int lastEnd = -1;
  while (found) {
    const int start = static_cast<int>(SendScintilla(SCI_GETTARGETSTART));
    const int end = static_cast<int>(SendScintilla(SCI_GETTARGETEND));
    // An empty match at the same position where the last replacement ended would repeat forever.
    if (start == end && start == lastEnd) break;
    replace(replacement);
    ++count;
    // Read after replace, so this is where the replacement text ends, not where the match ended.
    lastEnd = static_cast<int>(SendScintilla(SCI_GETTARGETEND));
    // An empty match at the very end leaves nothing to search, and findNext could find it again.
    if (start == end && lastEnd >= static_cast<int>(SendScintilla(SCI_GETLENGTH))) break;
    found = findNext();
  }
  endUndoAction();
  return count;
}

void TSourceEditor::GoToLine(int line) {
  line = std::clamp(line, 0, std::max(0, lines() - 1));
  setCursorPosition(line, 0);
  ensureLineVisible(line);
  setFocus();
}

void TSourceEditor::NumberLines() {
  const int count = lines();
  // linesChanged can fire without a change in the count; skipping then avoids rewriting every
  // margin text.
  if (count == FNumberedLines) return;
  FNumberedLines = count;
  // A line inserted in the middle carries its neighbours' texts along: renumber them all.
  for (int i = 0; i < count; ++i) setMarginText(i, QString::number(i), STYLE_LINENUMBER);
  // At least two digits are reserved: 1500 lines give 1499, four digits, and a width of six '0's.
  const int digits = static_cast<int>(QString::number(std::max(count - 1, 99)).size());
  setMarginWidth(0, QString(digits + 2, QLatin1Char('0')));
}

void TSourceEditor::MarkMatchingTag() {
  const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
  // Scintilla positions are byte offsets into this buffer, which is the unit MatchTag expects.
  const char* chars = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
  TTextSpan here, partner;
  if (!chars || !MatchTag(std::string_view(chars, static_cast<size_t>(length)), CurrentPosition(),
                          here, partner))
    here = partner = TTextSpan{};
  FTagMark = here;
  FPartnerMark = partner;
  // Marks move with the text they stand on, so the old ones are found only by clearing all.
  SendScintilla(SCI_SETINDICATORCURRENT, kTagIndicator);
  SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
  // A span has a non-zero length only when MatchTag found a pair, since the failure path zeroes
  // both.
  if (here.Length > 0) {
    SendScintilla(SCI_INDICATORFILLRANGE, here.Start, here.Length);
    SendScintilla(SCI_INDICATORFILLRANGE, partner.Start, partner.Length);
  }
}

}  // namespace vistrel
