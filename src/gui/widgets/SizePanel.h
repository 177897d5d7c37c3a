#pragma once
#include <QSplitter>

namespace vistrel {

// A vertical splitter whose last pane is a size panel: its bar can be dragged, and a click on
// the hot spot in the bar's middle collapses the pane or restores its last height.
class TSizePanel : public QSplitter {
  Q_OBJECT
 public:
  static constexpr int kBarHeight = 7;
  static constexpr int kHotSpotWidth = 64;

  explicit TSizePanel(QWidget* parent = nullptr);

  bool Collapsed() const;
  // Collapses the last pane, or gives it back the height it had.
  void ToggleCollapsed();
  // When the panel gets smaller the last pane gives way first, until the first one keeps
  // `height`; a last pane left with less than its own minimum folds away, and comes back at
  // `restoreHeight` when the panel grows again (or when the bar's hot spot is clicked).
  void SetFirstPaneKeeps(int height, int restoreHeight);

 protected:
  QSplitterHandle* createHandle() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int FRestoreHeight = 77;
  int FFirstKeeps = 0;
  bool FFoldedForRoom = false;  // folded by a resize, not by the seller
};

}  // namespace vistrel
