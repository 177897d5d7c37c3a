#pragma once
#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <memory>

namespace vistrel {

// Small pictures of item pictures for a list: decoded and scaled on the thread pool, kept in a
// cache by file. The main thread only asks and is told; it never reads a file.
class TThumbnailLoader : public QObject {
  Q_OBJECT
 public:
  explicit TThumbnailLoader(int size, QObject* parent = nullptr);
  ~TThumbnailLoader() override;

  // The picture of `file` when it is ready; otherwise a null pixmap, and the file is read in
  // the background (once: a file that cannot be read is not tried again).
  QPixmap Thumbnail(const QString& file);
  int Size() const { return FSize; }
  // Files being read now.
  int Pending() const { return static_cast<int>(FPending.size()); }

 Q_SIGNALS:
  // The picture of `file` is ready (or the file cannot be read).
  void Loaded(const QString& file);

 private:
  struct TShared;
  void Deliver(const QString& file, const QImage& image);

  int FSize;
  QCache<QString, QPixmap> FCache;
  QSet<QString> FPending, FMissing;
  std::shared_ptr<TShared> FShared;
};

}  // namespace vistrel
