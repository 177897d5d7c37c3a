#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QStringListModel;
class QUrl;
class QWebEngineProfile;

namespace vistrel {

// The browser's engine profile, kept in a folder under the home folder so cookies and the
// visited addresses survive a restart and stay with the installation; its cache is the user's
// (~/.cache/vistrel/browser). Every browser tab
// shares the one profile while any of them exists.
class TWebProfile : public QObject {
  Q_OBJECT
 public:
  static constexpr int kVisitedMax = 500;

  // The profile of the current home folder; made when no browser holds it. Without a home
  // folder (no vistrel.conf loaded) the profile keeps nothing on disk.
  static std::shared_ptr<TWebProfile> Shared();
  // The folder Shared() keeps the profile in, empty without a home folder.
  static QString StorageFolder();

  ~TWebProfile() override;

  QWebEngineProfile* Profile() const { return FProfile; }
  // Visited web addresses, newest first: the address boxes' drop-down and completion.
  QStringListModel* Visited() const { return FVisited; }
  void AddVisited(const QUrl& url);

 private:
  explicit TWebProfile(const QString& folder);
  QString VisitedFile() const;
  void SaveVisited() const;

  QString FFolder;
  QWebEngineProfile* FProfile;
  QStringListModel* FVisited;
};

}  // namespace vistrel
