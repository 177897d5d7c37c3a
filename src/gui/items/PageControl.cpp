/*
 * Installs a tab bar that draws each caption one character per line, on a tab widget with its tabs
 * on the east side. The size hint makes each tab as wide as its widest character plus padding, and
 * as tall as one line per character.
 */
#include "gui/items/PageControl.h"

#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace vistrel {

namespace {

constexpr int kPadding = 10;

class TVerticalTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  QSize tabSizeHint(int index) const override {
    const QFontMetrics fm = fontMetrics();
    int width = 0;
    for (QChar c : tabText(index)) width = std::max(width, fm.horizontalAdvance(c));
    // A four-character caption with a 16-pixel line height is 4 × 16 + 20 = 84 pixels tall.
    return {width + 2 * kPadding,
            static_cast<int>(tabText(index).size()) * fm.height() + 2 * kPadding};
  }

  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
      QStyleOptionTab tab;
      initStyleOption(&tab, i);
      // The shape is drawn for the bar's real shape, so the tab looks attached on the east side.
      painter.drawControl(QStyle::CE_TabBarTabShape, tab);
      // The label as if the tab stood on top, so the style does not turn it on its side.
      QStyleOptionTab label = tab;
      label.shape = QTabBar::RoundedNorth;
      // Splitting on an empty string yields each character with empty parts at both ends, which
      // SkipEmptyParts removes, so "发布" becomes "发\n布".
      label.text = tabText(i).split(QString(), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
      painter.drawControl(QStyle::CE_TabBarTabLabel, label);
    }
  }
};

}  // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
  setTabBar(new TVerticalTabBar(this));
  setTabPosition(QTabWidget::East);
}

}  // namespace vistrel
