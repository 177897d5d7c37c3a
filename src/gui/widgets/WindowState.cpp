/*
 * Stores a window's splitter sizes and draggable column widths, plus its geometry for
 * SizeAndParts, as compact JSON under "WindowState/<name>" through MyComm. Remember restores
 * first, then follows changes: splitterMoved, sectionResized and the window's Resize call Capture,
 * which takes a snapshot and restarts a single-shot timer. Hide writes at once, and the destructor
 * flushes what was last captured. FStored mirrors the settings, so an unchanged snapshot is not
 * written. FMayWrite stops every write while the stored text is unreadable or from another format
 * version.
 */
#include "gui/widgets/WindowState.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSplitter>
#include <QWidget>

#include "core/MyComm.h"

namespace vistrel {

namespace {

constexpr int kVersion = 1;

// The lists whose columns count: a named view's own column titles. A view inside another
// (the frozen columns of a grid) follows its outer view and has no name of its own to go by.
QString ViewName(const QHeaderView* header) {
  // Vertical headers give an empty name and are skipped, both when restoring and when saving.
  if (header->orientation() != Qt::Horizontal) return {};
  const auto* view = qobject_cast<const QAbstractItemView*>(header->parentWidget());
  return view ? view->objectName() : QString();
}

// A window whose minimum equals its maximum neither saves nor restores geometry.
bool Resizable(const QWidget* w) { return w->minimumSize() != w->maximumSize(); }

}  // namespace

QString TWindowState::Key(const QString& name) { return QStringLiteral("WindowState/") + name; }

TWindowState* TWindowState::Remember(QWidget* window, const QString& name, TRemember what) {
  auto* state = new TWindowState(window, name, what);
  // Restore runs before Follow: nothing is connected or filtered yet, so the restore's own resizes
  // and moves are not captured.
  state->Restore();
  state->Follow();
  return state;
}

TWindowState::TWindowState(QWidget* window, const QString& name, TRemember what)
    : QObject(window), FWindow(window), FName(name), FWhat(what) {
  setObjectName(QStringLiteral("WindowState"));
  // Each Capture restarts the timer, so a drag is written once, 400 ms after its last move.
  FTimer.setSingleShot(true);
  FTimer.setInterval(kWriteDelayMs);
  connect(&FTimer, &QTimer::timeout, this, &TWindowState::Write);
}

TWindowState::~TWindowState() {
  // The widgets may be gone by now; what they last showed was taken as it changed.
  FTimer.stop();
  // Writes the last captured FPending without a new snapshot.
  Write();
}

void TWindowState::Restore() {
  if (!MyComm) return;
  // An empty stored text leaves writes allowed; the first snapshot differs from it and is written.
  FStored = QByteArray::fromStdString(MyComm->GetKey(Key(FName).toStdString(), ""));
  if (FStored.isEmpty()) return;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(FStored, &error);
  const QJsonObject o = doc.object();
  // Bad JSON, a non-object or another "v" disables writes, so the stored value stays as it is.
  if (error.error != QJsonParseError::NoError || !doc.isObject() ||
      o.value(QStringLiteral("v")).toInt() != kVersion) {
    FMayWrite = false;
    return;
  }
  const QString geometry = o.value(QStringLiteral("geometry")).toString();
  if (FWhat == TRemember::SizeAndParts && !geometry.isEmpty() && Resizable(FWindow))
    FWindow->restoreGeometry(QByteArray::fromBase64(geometry.toLatin1()));

  const QJsonObject splitters = o.value(QStringLiteral("splitters")).toObject();
  for (QSplitter* s : FWindow->findChildren<QSplitter*>()) {
    const QJsonArray sizes = splitters.value(s->objectName()).toArray();
    // Matched by object name; an entry whose length differs from the pane count is skipped, not
    // applied in part. Negative sizes become 0.
    if (s->objectName().isEmpty() || sizes.size() != s->count()) continue;
    QList<int> list;
    for (const QJsonValue& v : sizes) list << qMax(0, v.toInt());
    s->setSizes(list);
  }

  const QJsonObject columns = o.value(QStringLiteral("columns")).toObject();
  for (QHeaderView* h : FWindow->findChildren<QHeaderView*>()) {
    const QString view = ViewName(h);
    const QJsonArray widths = columns.value(view).toArray();
    if (view.isEmpty() || widths.size() != h->count()) continue;
    for (int c = 0; c < h->count(); ++c) {
      const int width = widths.at(c).toInt();
      // The -1 stored for non-draggable columns fails `width > 0`, so stretched columns keep their
      // layout. A column that is no longer Interactive is skipped as well.
      if (width > 0 && h->sectionResizeMode(c) == QHeaderView::Interactive)
        h->resizeSection(c, width);
    }
  }
}

void TWindowState::Follow() {
  FWindow->installEventFilter(this);
  for (QSplitter* s : FWindow->findChildren<QSplitter*>())
    if (!s->objectName().isEmpty())
      connect(s, &QSplitter::splitterMoved, this, &TWindowState::Capture);
  for (QHeaderView* h : FWindow->findChildren<QHeaderView*>())
    if (!ViewName(h).isEmpty())
      connect(h, &QHeaderView::sectionResized, this, &TWindowState::Capture);
}

bool TWindowState::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FWindow) {
    switch (event->type()) {
      case QEvent::Show:
        // Until the first Show, Capture does nothing, so layout made while the window is being
        // built is not stored.
        FShown = true;
        break;
      case QEvent::Resize:
        if (FWhat == TRemember::SizeAndParts) Capture();
        break;
      case QEvent::Hide:
        WriteNow();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

QByteArray TWindowState::Snapshot() const {
  QJsonObject o;
  o.insert(QStringLiteral("v"), kVersion);
  // Geometry is saved only for a top-level window.
  if (FWhat == TRemember::SizeAndParts && FWindow->isWindow() && Resizable(FWindow))
    o.insert(QStringLiteral("geometry"), QString::fromLatin1(FWindow->saveGeometry().toBase64()));
  QJsonObject splitters;
  for (const QSplitter* s : FWindow->findChildren<QSplitter*>()) {
    if (s->objectName().isEmpty()) continue;
    QJsonArray sizes;
    for (int size : s->sizes()) sizes.append(size);
    splitters.insert(s->objectName(), sizes);
  }
  if (!splitters.isEmpty()) o.insert(QStringLiteral("splitters"), splitters);
  QJsonObject columns;
  for (const QHeaderView* h : FWindow->findChildren<QHeaderView*>()) {
    const QString view = ViewName(h);
    if (view.isEmpty()) continue;
    // Only widths the seller can drag; a stretched column follows the window.
    QJsonArray widths;
    bool any = false;
    for (int c = 0; c < h->count(); ++c) {
      const bool own = h->sectionResizeMode(c) == QHeaderView::Interactive;
      widths.append(own ? h->sectionSize(c) : -1);
      any = any || own;
    }
    // A list with no draggable column is left out.
    if (any) columns.insert(view, widths);
  }
  if (!columns.isEmpty()) o.insert(QStringLiteral("columns"), columns);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void TWindowState::Capture() {
  if (!FShown || !FMayWrite) return;
  FPending = Snapshot();
  // The timer starts only when the snapshot differs from what the settings hold.
  if (FPending != FStored) FTimer.start();
}

void TWindowState::WriteNow() {
  FTimer.stop();
  // Before the first Show, or while writes are off, FPending stays as it was.
  if (FShown && FMayWrite) FPending = Snapshot();
  Write();
}

void TWindowState::Write() {
  if (!FMayWrite || !MyComm || FPending.isEmpty() || FPending == FStored) return;
  // FStored moves only when SetKey succeeds, so after a failed write the next change differs again
  // and is retried.
  if (MyComm->SetKey(Key(FName).toStdString(), FPending.toStdString())) FStored = FPending;
}

}  // namespace vistrel
