#pragma once
#include <QHeaderView>

namespace vistrel {

// A column header with two-level titles: a title "Group|Name" shows Name in the lower half
// and Group once across the upper half of every neighbouring column of the same group; a
// title without "|" fills the whole height.
class TGroupHeaderView : public QHeaderView {
  Q_OBJECT
 public:
  explicit TGroupHeaderView(QWidget* parent = nullptr);

  // The group of a title ("" when it has none) and its own name.
  static QString GroupOf(const QString& title);
  static QString NameOf(const QString& title);

  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  QString Title(int logical) const;
  // The rectangle that the group of section `logical` spans among the visible sections next
  // to it.
  QRect GroupRect(int logical, const QString& group, const QRect& rect) const;
  void PaintPart(QPainter* painter, const QRect& area, const QRect& clip, const QString& text,
                 int logical, bool withSort) const;
};

}  // namespace vistrel
