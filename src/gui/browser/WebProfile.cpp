#include "gui/browser/WebProfile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringListModel>
#include <QUrl>
#include <QWebEngineProfile>

#include "core/InstallConfig.h"
#include "gui/widgets/WebEngineStart.h"

namespace vistrel {

namespace {
std::weak_ptr<TWebProfile> gShared;
QString gSharedFolder;
}  // namespace

QString TWebProfile::StorageFolder() {
  const std::filesystem::path conf = InstallConfig().FilePath();
  if (conf.empty()) return {};
  return QString::fromStdString((conf.parent_path() / "browser").string());
}

std::shared_ptr<TWebProfile> TWebProfile::Shared() {
  const QString folder = StorageFolder();
  std::shared_ptr<TWebProfile> profile = gShared.lock();
  if (profile && gSharedFolder == folder) return profile;
  profile.reset(new TWebProfile(folder));
  gShared = profile;
  gSharedFolder = folder;
  return profile;
}

TWebProfile::TWebProfile(const QString& folder) : FFolder(folder) {
  PrepareWebEngine();
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    FFolder.clear();
    FProfile = new QWebEngineProfile(this);
  } else {
    FProfile = new QWebEngineProfile(QStringLiteral("vistrel"), this);
    FProfile->setPersistentStoragePath(folder);
    // What can be fetched again belongs in the user's cache (~/.cache/vistrel), not with the
    // settings.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    FProfile->setCachePath(cache.isEmpty() ? folder + QStringLiteral("/cache")
                                           : cache + QStringLiteral("/browser"));
    // Shops keep their sign-in in session cookies; the seller expects it back next time.
    FProfile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  }
  FVisited = new QStringListModel(this);
  QFile file(VisitedFile());
  if (!FFolder.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QStringList lines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > kVisitedMax) lines.resize(kVisitedMax);
    FVisited->setStringList(lines);
  }
}

// The browsers have freed their pages by now; a profile must outlive every page of it.
TWebProfile::~TWebProfile() { delete FProfile; }

QString TWebProfile::VisitedFile() const { return FFolder + QStringLiteral("/visited.txt"); }

void TWebProfile::AddVisited(const QUrl& url) {
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
  const QString address = url.toString();
  QStringList list = FVisited->stringList();
  if (!list.isEmpty() && list.front() == address) return;
  list.removeAll(address);
  list.prepend(address);
  if (list.size() > kVisitedMax) list.resize(kVisitedMax);
  FVisited->setStringList(list);
  SaveVisited();
}

void TWebProfile::SaveVisited() const {
  if (FFolder.isEmpty()) return;
  // Written aside and renamed, so a crash leaves the old list rather than half of one.
  QSaveFile file(VisitedFile());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
  file.write(FVisited->stringList().join(QLatin1Char('\n')).toUtf8());
  file.write("\n");
  file.commit();
}

}  // namespace vistrel
