#pragma once
#include <QLabel>
#include <QPointer>
#include <QSvgRenderer>
#include <QTimer>
#include <QWidget>

namespace vistrel {

class TGradientStrip;

// The start-up window: the picture, the version, the current start-up step and an animated
// strip, faded in while the program loads.
class TfrmSplash : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 383;
  static constexpr int kHeight = 256;
  // Fade-in: the opacity grows by this many 255ths every tick until it reaches kFadeEnd.
  static constexpr int kFadeStep = 15;
  static constexpr int kFadeEnd = 200;

  explicit TfrmSplash(QWidget* parent = nullptr);

  QLabel* lblVar;
  QLabel* lblMeg;
  TGradientStrip* strip;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void FadeStep();

  QSvgRenderer FPicture{QStringLiteral(":/splash.svg")};
  QTimer FFade;
  int FAlpha = 0;
};

// The one splash while the program starts; cleared when it is freed.
extern QPointer<TfrmSplash> frmSplash;

}  // namespace vistrel
