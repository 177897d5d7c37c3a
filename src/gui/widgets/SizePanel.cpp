/*
 * A vertical splitter whose last pane folds away when the bar's middle is clicked, and gives way
 * first when the splitter shrinks. THotSpotHandle paints the bar and keeps presses inside the hot
 * spot from QSplitterHandle, so they toggle the pane instead of dragging the bar. ToggleCollapsed
 * and resizeEvent share FRestoreHeight. FFoldedForRoom marks a fold made by resizeEvent; any
 * splitterMoved clears it, including the one ToggleCollapsed emits.
 */
#include "gui/widgets/SizePanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace vistrel {
namespace {

class THotSpotHandle : public QSplitterHandle {
 public:
  THotSpotHandle(Qt::Orientation orientation, TSizePanel* panel)
      : QSplitterHandle(orientation, panel), FPanel(panel) {
    setMouseTracking(true);
  }

 protected:
  QRect HotSpot() const {
    // Centred across the bar: on a 200 px wide handle, x = (200 - 64) / 2 = 68, so the spot covers
    // columns 68 to 131 at full height.
    return QRect((width() - TSizePanel::kHotSpotWidth) / 2, 0, TSizePanel::kHotSpotWidth, height());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xcb, 0xd5, 0xe1));
    QRect hot = HotSpot();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(FHover ? QColor(0x10, 0xb9, 0x81) : QColor(0x64, 0x74, 0x8b));
    p.drawRoundedRect(hot.adjusted(0, 1, 0, -1), 2, 2);
    // The arrow points where a click moves the bar.
    bool collapsed = FPanel->Collapsed();
    qreal cx = hot.center().x() + 0.5, top = hot.top() + 2, bottom = hot.bottom() - 1;
    QPainterPath arrow;
    if (collapsed) {
      arrow.moveTo(cx - 4, bottom);
      arrow.lineTo(cx + 4, bottom);
      arrow.lineTo(cx, top);
    } else {
      arrow.moveTo(cx - 4, top);
      arrow.lineTo(cx + 4, top);
      arrow.lineTo(cx, bottom);
    }
    p.setBrush(Qt::white);
    p.drawPath(arrow);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    bool hover = HotSpot().contains(e->position().toPoint());
    if (hover != FHover) {
      FHover = hover;
      setCursor(hover ? Qt::PointingHandCursor : Qt::SplitVCursor);
      update();
    }
    // While a hot-spot press is held, moves are not passed on, so the bar stays where it is.
    if (!FHotPress) QSplitterHandle::mouseMoveEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    FHotPress = e->button() == Qt::LeftButton && HotSpot().contains(e->position().toPoint());
    if (!FHotPress) QSplitterHandle::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (FHotPress) {
      FHotPress = false;
      // A hot-spot press released outside the spot does nothing.
      if (HotSpot().contains(e->position().toPoint())) FPanel->ToggleCollapsed();
      update();
      return;
    }
    QSplitterHandle::mouseReleaseEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    FHover = false;
    update();
    QSplitterHandle::leaveEvent(e);
  }

 private:
  TSizePanel* FPanel;
  bool FHover = false;
  bool FHotPress = false;
};

}  // namespace

TSizePanel::TSizePanel(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  setHandleWidth(kBarHeight);
  setChildrenCollapsible(true);
  // What the seller does with the bar stays as he left it.
  connect(this, &QSplitter::splitterMoved, this, [this] { FFoldedForRoom = false; });
}

QSplitterHandle* TSizePanel::createHandle() { return new THotSpotHandle(orientation(), this); }

bool TSizePanel::Collapsed() const {
  QList<int> s = sizes();
  return !s.isEmpty() && s.last() == 0;
}

void TSizePanel::ToggleCollapsed() {
  QList<int> s = sizes();
  if (s.size() < 2) return;
  // Only the first and last panes take part; the middle ones keep their sizes.
  int total = s[0] + s.last();
  if (s.last() > 0) {
    FRestoreHeight = s.last();
    s[0] = total;
    s.last() = 0;
  } else {
    // Capped at the total so the first pane never goes below zero. Example: [300, 100] collapses
    // to [400, 0] with 100 remembered; the next click gives min(100, 400) = 100, so [300, 100]
    // again.
    s.last() = qMin(FRestoreHeight, total);
    s[0] = total - s.last();
  }
  setSizes(s);
  // Repaints the bar so its arrow turns.
  if (QSplitterHandle* h = handle(count() - 1)) h->update();
  // Those who remember the bar's place hear of it as of a drag.
  Q_EMIT splitterMoved(s[0], count() - 1);
}

void TSizePanel::SetFirstPaneKeeps(int height, int restoreHeight) {
  FFirstKeeps = height;
  FRestoreHeight = restoreHeight;
}

void TSizePanel::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  QList<int> s = sizes();
  if (FFirstKeeps <= 0 || s.size() < 2) return;
  const int lastLeast = widget(count() - 1)->minimumSizeHint().height();
  if (s.last() == 0) {
    // Example: FFirstKeeps 200, FRestoreHeight 77, folded at [350, 0]: room = min(77, 150) = 77,
    // so the pane returns as [273, 77] when its minimum is at most 77.
    const int room = qMin(FRestoreHeight, s[0] - FFirstKeeps);
    // Only a fold that a resize made comes back on its own; a collapse by click or drag stays.
    if (!FFoldedForRoom || room < lastLeast) return;
    s[0] -= room;
    s.last() = room;
    FFoldedForRoom = false;
  } else {
    if (s[0] >= FFirstKeeps) return;
    // Example: [180, 120] with FFirstKeeps 200: give = min(20, 120) = 20, giving [200, 100]. If
    // the last pane's minimum were 110, it folds to [300, 0] and FFoldedForRoom is set.
    const int give = qMin(FFirstKeeps - s[0], s.last());
    s[0] += give;
    s.last() -= give;
    if (s.last() < lastLeast) {
      s[0] += s.last();
      s.last() = 0;
      FFoldedForRoom = true;
    }
  }
  setSizes(s);
}

}  // namespace vistrel
