#pragma once
#include "gui/items/Qsci.h"

#include "gui/items/TagMatch.h"

namespace vistrel {

// How a search matches.
struct TFindOptions {
  bool CaseSensitive = false;
  bool WholeWord = false;
  bool RegularExpression = false;  // ECMAScript syntax; "\1" in a replacement is a group
};

// The HTML source editor: highlighting, a monospaced font with CJK fallback, line numbers from
// 0, automatic indent, tabs as spaces, the caret free past the line end, and the partner of the
// tag under the caret marked. Search and replace work on the whole text.
class TSourceEditor : public QsciScintilla {
  Q_OBJECT
 public:
  explicit TSourceEditor(QWidget* parent = nullptr);

  // Replaces the text as a new document: no undo back to the old one, not modified.
  void LoadText(const QString& text);
  // Replaces the text as one edit the user can undo.
  void ReplaceText(const QString& text);

  // Selects the next (or previous) match from the selection, wrapping around the end.
  bool Find(const QString& text, const TFindOptions& options, bool forward);
  // Replaces the match under the selection, if it is one, and selects the next match.
  bool ReplaceNext(const QString& text, const QString& replacement, const TFindOptions& options);
  // Replaces every match as one undoable edit; answers how many.
  int ReplaceAll(const QString& text, const QString& replacement, const TFindOptions& options);
  // Line numbers count from 0, as the margin shows them.
  void GoToLine(int line);

  // The name spans of the tag under the caret and of its partner; empty when none is marked.
  TTextSpan TagMark() const { return FTagMark; }
  TTextSpan PartnerMark() const { return FPartnerMark; }

 private:
  void NumberLines();
  void MarkMatchingTag();
  int CurrentPosition() const;

  int FNumberedLines = -1;
  TTextSpan FTagMark, FPartnerMark;
};

}  // namespace vistrel
