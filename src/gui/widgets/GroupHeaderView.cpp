/*
 * Paints a horizontal header in which a title of the form "Group|Name" takes two rows: each
 * section draws its name in the lower half and its own slice of a band for the group in the upper
 * half. paintSection splits the title with GroupOf and NameOf. GroupRect measures how far the band
 * reaches over the neighbouring visible sections of the same group, and PaintPart draws each part
 * clipped to this section, so the slices of neighbouring sections join into one title. sizeHint
 * makes room for two lines of text.
 */
#include "gui/widgets/GroupHeaderView.h"

#include <QPainter>

namespace vistrel {

TGroupHeaderView::TGroupHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignCenter);
}

QString TGroupHeaderView::GroupOf(const QString& title) {
  // Only the first bar splits the title: "A|B|C" gives the group "A" and the name "B|C".
  const qsizetype bar = title.indexOf(QLatin1Char('|'));
  return bar < 0 ? QString() : title.left(bar);
}

QString TGroupHeaderView::NameOf(const QString& title) {
  const qsizetype bar = title.indexOf(QLatin1Char('|'));
  return bar < 0 ? title : title.mid(bar + 1);
}

QString TGroupHeaderView::Title(int logical) const {
  // Without a model every title is empty, so every section paints as an ungrouped one.
  return model() ? model()->headerData(logical, orientation(), Qt::DisplayRole).toString()
                 : QString();
}

QSize TGroupHeaderView::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  // Two text lines plus a margin; the width stays the base class's.
  size.setHeight(2 * fontMetrics().height() + 10);
  return size;
}

// Walks outward in visual order from the section, skips hidden sections, stops at the first
// visible section of another group, and widens `rect` by the size of each match. Example: sections
// 80, 60 and 70 wide, all in group "G", painting the middle one at left 80, right 139: left
// becomes 0 and right 209.
QRect TGroupHeaderView::GroupRect(int logical, const QString& group, const QRect& rect) const {
  int left = rect.left(), right = rect.right();
  const int visual = visualIndex(logical);
  for (int v = visual - 1; v >= 0; --v) {
    const int l = logicalIndex(v);
    if (isSectionHidden(l)) continue;
    if (GroupOf(Title(l)) != group) break;
    left -= sectionSize(l);
  }
  for (int v = visual + 1; v < count(); ++v) {
    const int l = logicalIndex(v);
    if (isSectionHidden(l)) continue;
    if (GroupOf(Title(l)) != group) break;
    right += sectionSize(l);
  }
  // Ends one pixel above the middle, so the band covers only the upper half.
  return QRect(QPoint(left, rect.top()), QPoint(right, rect.top() + rect.height() / 2 - 1));
}

void TGroupHeaderView::PaintPart(QPainter* painter, const QRect& area, const QRect& clip,
                                 const QString& text, int logical, bool withSort) const {
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  initStyleOptionForIndex(&opt, logical);
  opt.rect = area;
  opt.text = text;
  opt.textAlignment = Qt::AlignCenter;
  // The lower part keeps the sort arrow; the band drops it, so the arrow is not drawn across the
  // whole group.
  if (!withSort) opt.sortIndicator = QStyleOptionHeader::None;
  painter->save();
  // The band's rectangle spans the whole group, but this section may only draw its own slice of
  // it.
  painter->setClipRect(clip);
  style()->drawControl(QStyle::CE_Header, &opt, painter, this);
  painter->restore();
}

void TGroupHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const {
  if (!rect.isValid()) return;
  const QString title = Title(logical);
  const QString group = GroupOf(title);
  // A title without a group fills the full height, sort arrow included.
  if (group.isEmpty()) {
    PaintPart(painter, rect, rect, title, logical, true);
    return;
  }
  // Each section paints its own slice of the group's band, so the group title reads as one.
  const QRect band = GroupRect(logical, group, rect);
  const QRect top(rect.left(), rect.top(), rect.width(), rect.height() / 2);
  PaintPart(painter, band, top, group, logical, false);
  // The lower half takes what the upper one leaves, so an odd height loses no pixel.
  const QRect bottom(rect.left(), top.bottom() + 1, rect.width(), rect.height() - top.height());
  PaintPart(painter, bottom, bottom, NameOf(title), logical, true);
}

}  // namespace vistrel
