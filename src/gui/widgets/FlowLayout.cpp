/*
 * Places items left to right and wraps to a new line when the next item would pass the available
 * width. DoLayout both measures and places: heightForWidth runs it without placing to learn the
 * height a width needs, and setGeometry runs it to place items. Widgets added with AddWidget may
 * carry a stretch: they ask for their minimum width and then share the line's spare width in
 * proportion, while items from addItem have stretch 0. Empty (hidden) items take no room and no
 * spacing. The layout owns its items and deletes them when it is destroyed.
 */
#include "gui/widgets/FlowLayout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

namespace vistrel {

namespace {

// What an item asks for on a line: its preferred width, or its least for one that grows
// anyway with the line's spare width.
int Wanted(const QLayoutItem* item, int stretch) {
  if (stretch > 0) return item->minimumSize().width();
  // Other items ask for their size hint, held within their minimum and maximum.
  return std::clamp(item->sizeHint().width(), item->minimumSize().width(),
                    item->maximumSize().width());
}

int HeightAt(const QLayoutItem* item, int width) {
  return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

}  // namespace

TFlowLayout::TFlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), FHSpacing(hSpacing), FVSpacing(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void TFlowLayout::AddWidget(QWidget* widget, int stretch) {
  // addChildWidget makes the widget a child of the layout's parent widget.
  addChildWidget(widget);
  FItems.append({new QWidgetItem(widget), stretch});
  invalidate();
}

void TFlowLayout::addItem(QLayoutItem* item) { FItems.append({item, 0}); }

int TFlowLayout::count() const { return int(FItems.size()); }

QLayoutItem* TFlowLayout::itemAt(int index) const {
  // An out-of-range index answers null, which ends a walk over the items.
  return index >= 0 && index < FItems.size() ? FItems[index].Item : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index) {
  if (index < 0 || index >= FItems.size()) return nullptr;
  return FItems.takeAt(index).Item;
}

// The layout grows sideways only; its height follows from its width.
Qt::Orientations TFlowLayout::expandingDirections() const { return Qt::Horizontal; }

bool TFlowLayout::hasHeightForWidth() const { return true; }

// The rectangle's height is ignored; only its width limits the lines.
int TFlowLayout::heightForWidth(int width) const { return DoLayout(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const {
  // One item a line at the narrowest.
  QSize size;
  for (const TItem& i : FItems)
    if (!i.Item->isEmpty()) size = size.expandedTo(i.Item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
  // Everything on one line.
  int width = 0, height = 0, shown = 0;
  for (const TItem& i : FItems) {
    if (i.Item->isEmpty()) continue;
    // Spacing is counted only between shown items, so the first one adds none.
    width += Wanted(i.Item, 0) + (shown++ ? FHSpacing : 0);
    height = std::max(height, i.Item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  DoLayout(rect, true);
}

int TFlowLayout::DoLayout(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int y = area.y();
  int first = 0;
  const int n = int(FItems.size());
  bool anyLine = false;
  while (first < n) {
    // Gather one line: as many items as fit at their wanted widths, at least one.
    int last = first, used = 0, shown = 0;
    for (; last < n; ++last) {
      const QLayoutItem* item = FItems[last].Item;
      if (item->isEmpty()) continue;
      const int add = Wanted(item, FItems[last].Stretch) + (shown ? FHSpacing : 0);
      if (shown && used + add > area.width()) break;
      used += add;
      ++shown;
    }
    // When only hidden items remain, there is nothing left to place.
    if (shown == 0) break;
    // Share the spare width among the items that may grow.
    int spare = std::max(0, area.width() - used), stretch = 0;
    for (int i = first; i < last; ++i)
      if (!FItems[i].Item->isEmpty()) stretch += FItems[i].Stretch;
    QList<int> widths;
    int lineHeight = 0;
    for (int i = first; i < last; ++i) {
      const QLayoutItem* item = FItems[i].Item;
      int w = 0;
      if (!item->isEmpty()) {
        w = Wanted(item, FItems[i].Stretch);
        // Integer shares: spare 34 split between stretches 1 and 2 gives 11 and 22, leaving 1 px
        // unused.
        if (stretch > 0) w += spare * FItems[i].Stretch / stretch;
        // A lone item wider than the line takes the line, down to its own minimum.
        w = std::clamp(std::min(w, area.width()), item->minimumSize().width(),
                       item->maximumSize().width());
        lineHeight = std::max(lineHeight, HeightAt(item, w));
      }
      widths << w;
    }
    if (anyLine) y += FVSpacing;
    anyLine = true;
    if (place) {
      int x = area.x();
      for (int i = first; i < last; ++i) {
        QLayoutItem* item = FItems[i].Item;
        if (item->isEmpty()) continue;
        const int w = widths[i - first];
        const int h =
            std::min(lineHeight, std::max(HeightAt(item, w), item->minimumSize().height()));
        item->setGeometry(QRect(x, y + (lineHeight - h) / 2, w, h));
        x += w + FHSpacing;
      }
    }
    y += lineHeight;
    first = last;
  }
  const QMargins m = contentsMargins();
  // The height covers every line and the spacing between lines plus the margins; with no shown
  // items it is the margins alone.
  return y - area.y() + m.top() + m.bottom();
}

}  // namespace vistrel
