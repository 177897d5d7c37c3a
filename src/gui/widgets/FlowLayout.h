#pragma once
#include <QLayout>
#include <QList>

namespace vistrel {

// Lays its items out left to right and starts a new line where the next one would not fit,
// so a row of fields wraps in a narrow window instead of squeezing or overlapping its fields.
// Each line's spare width goes to its items of a stretch above 0, in proportion.
class TFlowLayout : public QLayout {
 public:
  explicit TFlowLayout(QWidget* parent = nullptr, int hSpacing = 6, int vSpacing = 4);
  ~TFlowLayout() override;

  void AddWidget(QWidget* widget, int stretch = 0);

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  struct TItem {
    QLayoutItem* Item;
    int Stretch;
  };
  // Places the items in `rect` (only measures when `place` is false); answers the height used.
  int DoLayout(const QRect& rect, bool place) const;

  QList<TItem> FItems;
  int FHSpacing;
  int FVSpacing;
};

}  // namespace vistrel
