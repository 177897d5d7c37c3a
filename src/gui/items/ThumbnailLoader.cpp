#include "gui/items/ThumbnailLoader.h"

#include <QImage>
#include <QImageReader>
#include <QThreadPool>
#include <mutex>

#include "core/PictureLimits.h"

namespace vistrel {

// What a decoding task shares with the loader: the loader may be gone when the task ends.
struct TThumbnailLoader::TShared {
  std::mutex Lock;
  TThumbnailLoader* Owner = nullptr;
};

namespace {
constexpr qsizetype kCacheBytes = 16 * 1024 * 1024;
}  // namespace

TThumbnailLoader::TThumbnailLoader(int size, QObject* parent)
    : QObject(parent), FSize(size), FCache(kCacheBytes), FShared(std::make_shared<TShared>()) {
  FShared->Owner = this;
}

TThumbnailLoader::~TThumbnailLoader() {
  std::lock_guard lock(FShared->Lock);
  FShared->Owner = nullptr;
}

QPixmap TThumbnailLoader::Thumbnail(const QString& file) {
  if (file.isEmpty()) return {};
  if (QPixmap* p = FCache.object(file)) return *p;
  if (FPending.contains(file) || FMissing.contains(file)) return {};
  FPending.insert(file);
  const int size = FSize;
  std::shared_ptr<TShared> shared = FShared;
  QThreadPool::globalInstance()->start([shared, file, size] {
    QImageReader reader(file);
    // Pictures are stored under their own extension (.tbi); the bytes say what they are.
    reader.setDecideFormatFromContent(true);
    const QSize full = reader.size();
    if (full.isValid()) reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio));
    // Past the limit by its header, a picture shows no thumbnail rather than being decoded.
    const bool tooLarge =
        full.isValid() && !PictureSizeRefusal(full.width(), full.height()).empty();
    const QImage image = tooLarge ? QImage() : reader.read();
    std::lock_guard lock(shared->Lock);
    if (TThumbnailLoader* owner = shared->Owner)
      QMetaObject::invokeMethod(
          owner, [owner, file, image] { owner->Deliver(file, image); }, Qt::QueuedConnection);
  });
  return {};
}

void TThumbnailLoader::Deliver(const QString& file, const QImage& image) {
  FPending.remove(file);
  if (image.isNull()) {
    FMissing.insert(file);
  } else {
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    FCache.insert(file, pixmap, qMax<qsizetype>(1, pixmap->width() * pixmap->height() * 4));
  }
  Q_EMIT Loaded(file);
}

}  // namespace vistrel
