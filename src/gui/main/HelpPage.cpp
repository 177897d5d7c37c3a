/*
 * Reads the user guide compiled into the program's resources and renders its Markdown as one HTML
 * page. A missing or empty resource gives an empty string, with a message naming the resource.
 */
#include "gui/main/HelpPage.h"

#include <QFile>
#include <QTextDocument>

namespace vistrel {

namespace {
constexpr const char* kGuide = ":/help/README.md";
}  // namespace

QString HelpHtml(QString* missing) {
  QFile file(QString::fromLatin1(kGuide));
  if (!file.open(QIODevice::ReadOnly) || file.size() == 0) {
    if (missing) *missing = QStringLiteral("程序中缺少帮助内容（%1）").arg(QLatin1String(kGuide));
    return {};
  }
  QTextDocument doc;
  doc.setMarkdown(QString::fromUtf8(file.readAll()));
  doc.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("使用帮助"));
  return doc.toHtml();
}

}  // namespace vistrel
