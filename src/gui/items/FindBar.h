#pragma once
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

namespace vistrel {

class TSourceEditor;

// The bar under the source editor: find (Ctrl+F, F3, Shift+F3), replace (Ctrl+H) and go to a
// line (Ctrl+G); Esc hides it and gives the editor the focus back.
class TFindBar : public QWidget {
  Q_OBJECT
 public:
  enum class TMode { Find, Replace, GoToLine };

  TFindBar(TSourceEditor* editor, QWidget* parent = nullptr);

  // Shows the bar in `mode` with the editor's selection (one line of it) as the search text.
  void Open(TMode mode);
  TMode Mode() const { return FMode; }

  void FindNext();
  void FindPrevious();
  void ReplaceNext();
  void ReplaceAll();
  void GoToLine();

  QLineEdit *edtFind, *edtReplace;
  QPushButton *btnPrevious, *btnNext, *btnReplace, *btnReplaceAll, *btnGoTo;
  QCheckBox *chkCase, *chkWord, *chkRegEx;
  QSpinBox* edtLine;
  QToolButton* btnClose;
  QLabel* lblResult;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Find(bool forward);
  void ShowResult(const QString& text, bool failed);

  TSourceEditor* FEditor;
  TMode FMode = TMode::Find;
  QWidget *FFindRow, *FReplaceRow, *FLineRow;
};

}  // namespace vistrel
