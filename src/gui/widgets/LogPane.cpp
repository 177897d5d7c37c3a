/*
 * AddLine queues lines in FPending and starts the single-shot FBatch timer, whose timeout calls
 * Flush kBatchMs later. Flush puts every waiting line at the top in one edit, then trims the text
 * to kMaxLines lines.
 */
#include "gui/widgets/LogPane.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace vistrel {

TLogPane::TLogPane(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  FBatch.setSingleShot(true);
  FBatch.setInterval(kBatchMs);
  connect(&FBatch, &QTimer::timeout, this, &TLogPane::Flush);
}

void TLogPane::AddLine(const QString& line) {
  FPending.push_back(line);
  if (!FBatch.isActive()) FBatch.start();
}

void TLogPane::Flush() {
  FBatch.stop();
  if (FPending.isEmpty()) return;
  // Newest first; of a burst longer than the pane keeps, only its newest lines.
  const qsizetype from = std::max<qsizetype>(0, FPending.size() - kMaxLines);
  QStringList lines(FPending.crbegin(), FPending.crend() - from);
  FPending.clear();
  const QString text = lines.join(QLatin1Char('\n'));
  QTextDocument* doc = document();
  if (doc->isEmpty()) {
    setPlainText(text);
    return;
  }
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::Start);
  cursor.insertText(text);
  // Separates the new lines from the old first line.
  cursor.insertBlock();
  // The oldest lines, at the bottom, make room.
  if (doc->blockCount() > kMaxLines) {
    // Everything after the end of line kMaxLines - 1 goes, so exactly kMaxLines lines remain.
    QTextCursor old(doc->findBlockByNumber(kMaxLines - 1));
    old.movePosition(QTextCursor::EndOfBlock);
    old.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    old.removeSelectedText();
  }
  cursor.endEditBlock();
}

void TLogPane::Clear() {
  FBatch.stop();
  FPending.clear();
  clear();
}

}  // namespace vistrel
