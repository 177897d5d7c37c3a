#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace vistrel {

// What of a window is remembered: its parts (splitter positions, the column widths of its
// named lists) always; its size and place only for a window of its own that can be resized.
enum class TRemember { Parts, SizeAndParts };

// Remembers how the seller arranged a window: its size (see TRemember), the positions of its
// splitters and the widths of its list columns, kept in the program's settings (tSetSys, key
// "WindowState/<name>") and given back when a window of that name is made again. Splitters and
// lists are known by their object names. A stored value this program cannot read (written by
// another version, say) is neither used nor written over.
class TWindowState : public QObject {
  Q_OBJECT
 public:
  static constexpr int kWriteDelayMs = 400;

  // Gives `window` what was stored under `name`, then follows its changes. Call once its
  // splitters and lists are made; the answer lives as long as the window.
  static TWindowState* Remember(QWidget* window, const QString& name,
                                TRemember what = TRemember::Parts);

  // The settings key of `name`.
  static QString Key(const QString& name);

  ~TWindowState() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TWindowState(QWidget* window, const QString& name, TRemember what);
  void Restore();
  void Follow();
  // Writes what the window shows now (also done a moment after each change, and when the
  // window goes).
  void WriteNow();
  // Takes what the window shows into FPending; the write follows a moment later.
  void Capture();
  QByteArray Snapshot() const;
  void Write();

  QWidget* FWindow;
  QString FName;
  TRemember FWhat;
  bool FMayWrite = true;  // false while the stored value is one we cannot read
  bool FShown = false;
  QByteArray FStored;   // what the settings hold
  QByteArray FPending;  // what they should hold
  QTimer FTimer;
};

}  // namespace vistrel
