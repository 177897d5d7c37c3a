/*
 * Shows a frameless, fixed-size start-up window centred on the primary screen. It draws the SVG
 * picture, or a flat fill when the picture did not load, inside a thin border. Each time the
 * window is shown it sets the version text, clears the step message, starts the strip's animation
 * and fades the window in from full transparency; the strip itself appears half a second later.
 * frmSplash points at the splash and becomes null when the splash is freed.
 */
#include "gui/main/frmSplash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include "core/CommonFuncs.h"

namespace vistrel {

QPointer<TfrmSplash> frmSplash;

// A strip with a green band running across it, telling the user the program is busy.
class TGradientStrip : public QWidget {
 public:
  // Every 30 ms the offset grows by 6 and wraps at twice the width. For example, at width 383 the
  // wrap is at 766 and the band is 191 wide, so it runs from x=-191, hidden left, to x=575, hidden
  // right. qMax keeps the modulo away from zero while the width is 0.
  explicit TGradientStrip(QWidget* parent) : QWidget(parent) {
    FTimer.setInterval(30);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      FOffset = (FOffset + 6) % qMax(1, width() * 2);
      update();
    });
  }
  void Start() { FTimer.start(); }
  bool Running() const { return FTimer.isActive(); }

 protected:
  // The band fades from transparent at both edges to solid green in its middle, over a pale
  // background.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xe2, 0xe8, 0xf0));
    int band = width() / 2;
    int x = FOffset - band;
    QLinearGradient g(x, 0, x + band, 0);
    g.setColorAt(0.0, QColor(16, 185, 129, 0));
    g.setColorAt(0.5, QColor(5, 150, 105));
    g.setColorAt(1.0, QColor(16, 185, 129, 0));
    p.fillRect(QRect(x, 0, band, height()), g);
  }

 private:
  QTimer FTimer;
  int FOffset = 0;
};

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Closing only hides the splash; it is not freed.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(kWidth, kHeight);
  setWindowTitle(QStringLiteral("Vistrel"));

  lblVar = new QLabel(this);
  lblVar->setObjectName(QStringLiteral("lblVar"));
  lblVar->setGeometry(kWidth - 132, 104, 120, 18);
  lblVar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblVar->setStyleSheet(QStringLiteral("color:#047857;"));

  lblMeg = new QLabel(this);
  lblMeg->setObjectName(QStringLiteral("lblMeg"));
  lblMeg->setGeometry(14, kHeight - 38, kWidth - 28, 20);
  lblMeg->setStyleSheet(QStringLiteral("color:#334155;"));

  strip = new TGradientStrip(this);
  strip->setGeometry(0, kHeight - 10, kWidth, 10);
  strip->hide();

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  FFade.setInterval(20);
  connect(&FFade, &QTimer::timeout, this, &TfrmSplash::FadeStep);
}

void TfrmSplash::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  lblVar->setText(QString::fromStdString(GetFileVer()));
  lblMeg->clear();
  strip->Start();
  // The fade restarts on every show. One step runs at once so the first frame appears at opacity
  // 0.
  FAlpha = 0;
  FadeStep();
  FFade.start();
  // The strip appears after a short pause, once the picture is on screen.
  QTimer::singleShot(500, strip, &QWidget::show);
}

void TfrmSplash::FadeStep() {
  // Platforms without window opacity (offscreen, minimal) would only complain at every step.
  static const bool canFade = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                              QGuiApplication::platformName() != QLatin1String("minimal");
  if (canFade) setWindowOpacity(FAlpha / 255.0);
  // Opacity is set before the step, so the values run 0, 15 … 195. At 195 the alpha becomes 210,
  // which is at least 200, so the timer stops with the window at 195/255.
  FAlpha = qMin(FAlpha + kFadeStep, 255);
  if (FAlpha >= kFadeEnd) FFade.stop();
}

void TfrmSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (FPicture.isValid())
    FPicture.render(&p, QRectF(rect()));
  else
    p.fillRect(rect(), QColor(0xf1, 0xf5, 0xf9));
  p.setPen(QColor(0x94, 0xa3, 0xb8));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vistrel
