#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace vistrel {

class TItemHistoryModel;

// "宝贝变动记录 - <title>": every change the downloads found in one stored item, newest first.
// It reads the history once, when made; it holds nothing the seller could lose.
class TfrmItemHistory : public QDialog {
  Q_OBJECT
 public:
  TfrmItemHistory(const QString& num_iid, const QString& title, QWidget* parent = nullptr);

  TItemHistoryModel* Model() const { return FModel; }

  QTableView* lvChanges;
  // "该宝贝没有变动记录", or why the history could not be read; hidden while rows are listed.
  QLabel* lblNone;
  QPushButton* btnClose;

 private:
  TItemHistoryModel* FModel;
};

}  // namespace vistrel
