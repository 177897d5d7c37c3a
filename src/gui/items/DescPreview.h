#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/ItemStore.h"

class QWebEnginePage;
class QWebEngineProfile;

namespace vistrel {

// The web side of one item editor: a private profile that serves the editor's pages and the
// local copies of the description's pictures under its own address scheme, and lets nothing
// else load, so pages show offline and a picture without a copy shows as missing at once.
class TDescPreview : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kScheme = "vistrel-desc";

  explicit TDescPreview(QObject* parent = nullptr);
  // Free every page of the profile first.
  ~TDescPreview() override;

  QWebEngineProfile* Profile() const { return FProfile; }

  // The downloaded pictures of the item and the folder that holds their files.
  void SetPictures(const std::vector<TDescImgFile>& pictures, const std::string& folder);

  // Loads `desc` into `page` as a document of its own, each picture with a downloaded copy
  // pointed at that copy the way an export points it; `editable` makes its body editable.
  void Show(QWebEnginePage* page, const QString& desc, bool editable);
  // `html` read back from a page, with the copies' addresses turned back into the pictures'
  // own addresses.
  QString Restore(QString html) const;
  // The document Show makes of a description (before pictures are placed).
  static QString PageHtml(const QString& desc, bool editable);

  // Bytes the profile serves for a path of its scheme; empty path when unknown.
  struct TResource {
    QByteArray Data;   // a page
    QString FilePath;  // or a picture copy
  };
  const TResource* Resource(const QString& path) const;

 private:
  QString PlacePictures(const QString& desc);
  QString LocalAddress(const std::string& address, const std::string& fileName);

  QWebEngineProfile* FProfile;
  std::string FFolder;
  std::unordered_map<std::string, std::string> FFileOf;  // lower-case address -> file name
  QHash<QString, TResource> FResources;                  // path -> what it serves
  QHash<QString, QString> FAddressOf;                    // copy's address -> picture's markup
  QHash<QString, QString> FLocalOf;                      // picture address -> copy's address
  int FSerial = 0;
};

}  // namespace vistrel
