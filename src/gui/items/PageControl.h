#pragma once
#include <QTabWidget>

namespace vistrel {

// A tab widget whose tabs stand on its right side with their captions written top to bottom,
// one upright character under the other, as Chinese is written in a vertical line.
class TPageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr);
};

}  // namespace vistrel
