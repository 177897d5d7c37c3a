/*
 * Serves an item description and its downloaded pictures to a web engine from a private,
 * in-process URL scheme. SetPictures records which picture addresses have a local file. Show
 * rewrites each such address in the description to a scheme address, stores the finished page
 * under a fixed path, and loads it. The scheme handler answers each request by looking its URL
 * path up through Resource, and Restore undoes the rewrite on HTML read back from a page.
 * FResources, FLocalOf and FAddressOf keep growing across calls and map in both directions between
 * picture addresses and their copies.
 */
#include "gui/items/DescPreview.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "core/CommonFuncs.h"
#include "html/DescImageList.h"
#include "export/ItemExpentTools.h"
#include "gui/widgets/WebEngineStart.h"

namespace vistrel {

namespace {

constexpr const char* kHost = "item";

// A scheme is known to the engine only when registered before its first profile; the
// application object's start is early enough.
void RegisterDescScheme() {
  QWebEngineUrlScheme scheme(TDescPreview::kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Local: pages from the network may not load the copies; access: our pages may.
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}
Q_COREAPP_STARTUP_FUNCTION(RegisterDescScheme)

class TDescSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit TDescSchemeHandler(TDescPreview* preview)
      : QWebEngineUrlSchemeHandler(preview), FPreview(preview) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    // Only the path is looked up, so the ?v= query that Show appends does not change which
    // resource is served.
    const TDescPreview::TResource* r = FPreview->Resource(job->requestUrl().path());
    if (!r) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    if (r->FilePath.isEmpty()) {
      // A page is served from memory; the buffer is a child of the job, so it is freed together
      // with the job.
      auto* buffer = new QBuffer(job);
      buffer->setData(r->Data);
      buffer->open(QIODevice::ReadOnly);
      job->reply("text/html;charset=utf-8", buffer);
      return;
    }
    auto* file = new QFile(r->FilePath, job);
    if (!file->open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // The MIME type comes from Qt's MIME database for this file, and the open file, owned by the
    // job, becomes the reply body.
    job->reply(QMimeDatabase().mimeTypeForFile(r->FilePath).name().toLatin1(), file);
  }

 private:
  TDescPreview* FPreview;
};

// Nothing but the profile's own scheme loads: no request ever leaves the machine.
class TLocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QString scheme = info.requestUrl().scheme();
    // Addresses with the data: and blob: schemes hold their content inline or in memory, so they
    // pass; http, file and every other scheme are blocked, so a picture without a local copy fails
    // to load.
    info.block(scheme != QLatin1String(TDescPreview::kScheme) && scheme != QLatin1String("data") &&
               scheme != QLatin1String("blob"));
  }
};

QString HtmlAttrForm(const std::string& address) {
  // Restore writes this text straight into page HTML, so an ampersand is given the form it takes
  // inside markup.
  return QString::fromStdString(address).replace(QLatin1Char('&'), QLatin1String("&amp;"));
}

// A file name is appended directly to the folder, so only names that are not empty, not a dot
// segment, and free of '/' and NUL are used.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

TDescPreview::TDescPreview(QObject* parent) : QObject(parent) {
  PrepareWebEngine();
  // Off the record: nothing of the editor's pages is kept on disk.
  FProfile = new QWebEngineProfile(this);
  // The handler and the interceptor are parented to this object, and the handler keeps a back
  // pointer, so its lookups use this preview's own tables.
  FProfile->installUrlSchemeHandler(kScheme, new TDescSchemeHandler(this));
  FProfile->setUrlRequestInterceptor(new TLocalOnlyInterceptor(this));
}

// Deleting the profile here destroys it before QObject's child cleanup runs, while the handler it
// calls into still exists.
TDescPreview::~TDescPreview() { delete FProfile; }

void TDescPreview::SetPictures(const std::vector<TDescImgFile>& pictures,
                               const std::string& folder) {
  // The folder and a file name are joined with no separator added, so folder has to end in one.
  FFolder = folder;
  // Only the name lookup is reset; copies already registered by LocalAddress are still served.
  FFileOf.clear();
  // The first row of an address counts, as on export.
  for (const TDescImgFile& p : pictures) FFileOf.emplace(LowerAscii(p.Url), p.FileName);
}

QString TDescPreview::PageHtml(const QString& desc, bool editable) {
  static const QString head = QStringLiteral(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
      "body{margin:8px;font:12px/1.5 \"SimSun\",\"Noto Sans CJK SC\",sans-serif}"
      "body[contenteditable]{min-height:calc(100vh - 16px);outline:none}"
      "</style></head>");
  // The style gives an editable body at least the view's height, 100vh minus the two 8px margins,
  // so a click anywhere below the text still lands in the body.
  return head +
         (editable ? QStringLiteral("<body contenteditable=\"true\">") : QStringLiteral("<body>")) +
         desc + QStringLiteral("</body></html>");
}

QString TDescPreview::LocalAddress(const std::string& address, const std::string& fileName) {
  // The cache is keyed by the exact address, so showing the same description again reuses the
  // earlier copy address and keeps FAddressOf one-to-one.
  auto it = FLocalOf.find(QString::fromStdString(address));
  if (it != FLocalOf.end()) return it.value();
  // One path per picture address, so each copy maps back to exactly one address.
  const QString path =
      QStringLiteral("/img/%1/%2")
          .arg(FLocalOf.size())
          .arg(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(fileName))));
  const QString local =
      QStringLiteral("%1://%2%3").arg(QLatin1String(kScheme), QLatin1String(kHost), path);
  // The resource is registered with empty Data, so the handler serves it from the file.
  FResources.insert(path, TResource{{}, QString::fromStdString(FFolder + fileName)});
  FLocalOf.insert(QString::fromStdString(address), local);
  FAddressOf.insert(local, HtmlAttrForm(address));
  return local;
}

QString TDescPreview::PlacePictures(const QString& desc) {
  std::string html = desc.toStdString();
  std::vector<std::string> addresses;
  GetDescImageList(html, addresses);
  for (const std::string& address : addresses) {
    // The address is lower-cased to match the keys made by SetPictures; an address with no
    // download or an unusable file name is left as it is, and the interceptor keeps it from
    // loading.
    auto it = FFileOf.find(LowerAscii(address));
    if (it == FFileOf.end() || !IsPlainFileName(it->second)) continue;
    TItemExpentTools::PlaceDescPicture(html, address,
                                       LocalAddress(address, it->second).toStdString());
  }
  return QString::fromStdString(html);
}

void TDescPreview::Show(QWebEnginePage* page, const QString& desc, bool editable) {
  const QString path = editable ? QStringLiteral("/design") : QStringLiteral("/preview");
  // Replaces the previous page of the same kind; the designer and the preview use separate paths,
  // so both can be shown at once.
  FResources.insert(path, TResource{PageHtml(PlacePictures(desc), editable).toUtf8(), {}});
  // A new address each time, so the page never shows an older copy.
  page->load(QUrl(QStringLiteral("%1://%2%3?v=%4")
                      .arg(QLatin1String(kScheme), QLatin1String(kHost), path)
                      .arg(++FSerial)));
}

// Takes html by value and turns each mapped copy address back into its picture markup with a plain
// text replace.
QString TDescPreview::Restore(QString html) const {
  for (auto it = FAddressOf.begin(); it != FAddressOf.end(); ++it)
    html.replace(it.key(), it.value());
  return html;
}

const TDescPreview::TResource* TDescPreview::Resource(const QString& path) const {
  auto it = FResources.find(path);
  // The pointer points into FResources and is valid only until that hash next changes, for example
  // on the next Show or LocalAddress.
  return it == FResources.end() ? nullptr : &it.value();
}

}  // namespace vistrel
