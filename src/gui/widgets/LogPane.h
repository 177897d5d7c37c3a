#pragma once
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

namespace vistrel {

// The program's log as a seller reads it: the newest line on top. Lines that come in a burst
// (a download run writes one or more per item) are put in together a moment later, one edit of
// the text for all of them, and only the newest lines are kept, so a long run neither stalls
// the window nor fills the memory.
class TLogPane : public QPlainTextEdit {
  Q_OBJECT
 public:
  static constexpr int kBatchMs = 100;
  static constexpr int kMaxLines = 10000;

  explicit TLogPane(QWidget* parent = nullptr);

  void AddLine(const QString& line);
  // Puts the waiting lines in now.
  void Flush();
  // Empties the pane, the waiting lines too.
  void Clear();

 private:
  QStringList FPending;  // oldest first
  QTimer FBatch;
};

}  // namespace vistrel
