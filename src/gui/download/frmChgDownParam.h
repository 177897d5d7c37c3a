#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace vistrel {

// "修改下载参数": the tag and the two picture options that ticked download tasks take.
class TfrmChgDownParam : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmChgDownParam(QWidget* parent = nullptr);

  QLineEdit* edtItemTag;
  QCheckBox* chkLoadImgB;
  QCheckBox* chkLoadImgA;
  QPushButton* btnO;
  QPushButton* btnC;
};

}  // namespace vistrel
