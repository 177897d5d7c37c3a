#pragma once
#include <QPointer>
#include <QWidget>

namespace vistrel {

// One tab of the work area, holding exactly one work window, which it keeps filling.
class TTabSheet : public QWidget {
  Q_OBJECT
 public:
  // Makes the sheet the window's parent; the window loses its frame.
  explicit TTabSheet(QWidget* form, QWidget* parent = nullptr);
  // Frees the window with the sheet.
  ~TTabSheet() override;

  QWidget* Form() const { return FForm; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QWidget> FForm;
};

}  // namespace vistrel
