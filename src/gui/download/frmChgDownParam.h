#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "download/DownloadSession.h"

namespace vistrel {

// "修改下载参数": the tag and the two picture options that ticked download tasks take. It
// shows the options it is given and answers the ones chosen.
class TfrmChgDownParam : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmChgDownParam(const TDownloadTaskOptions& options, QWidget* parent = nullptr);

  // The options as shown; the tag as typed (a task trims it as it takes it).
  TDownloadTaskOptions Options() const;

  QLineEdit* edtItemTag;
  QCheckBox* chkLoadImgB;
  QCheckBox* chkLoadImgA;
  QPushButton* btnO;
  QPushButton* btnC;
};

}  // namespace vistrel
