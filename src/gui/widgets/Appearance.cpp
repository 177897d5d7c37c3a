/*
 * Registers the compiled-in resources, maps picture indexes to SVG icons under ":/icons", loads a
 * named style sheet from ":/themes" over the Fusion style, and makes a font family with Simplified
 * Chinese glyphs the application font. The functions keep no state of their own; they change only
 * the application object's style, style sheet and font.
 */
#include "gui/widgets/Appearance.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStyleFactory>
#include <map>

// Q_INIT_RESOURCE must not sit inside a namespace.
static void InitResourcesOutsideNamespace() { Q_INIT_RESOURCE(vistrel); }

namespace vistrel {

void InitVistrelResources() { InitResourcesOutsideNamespace(); }

// The name becomes the path directly, e.g. "help" reads ":/icons/help.svg".
QIcon ResourceIcon(const char* name) {
  return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

QIcon MainImage(int index) {
  // Built once on first call; the table is sparse, so indexes such as 4, 7 or 8 answer an empty
  // icon.
  static const std::map<int, const char*> names = {
      {0, "exit"}, {1, "appkey"},   {2, "itemedit"}, {3, "itemmeg"}, {5, "setsys"},
      {6, "web"},  {9, "itemload"}, {10, "export"},  {13, "help"},   {14, "shops"},
  };
  auto it = names.find(index);
  return it == names.end() ? QIcon() : ResourceIcon(it->second);
}

bool ApplyTheme(const QString& name) {
  QString file = name;
  // Spaces are dropped, so a theme shown as "Dark Blue" is read from ":/themes/DarkBlue.qss".
  file.remove(QLatin1Char(' '));
  QFile qss(QStringLiteral(":/themes/%1.qss").arg(file));
  if (!qss.open(QIODevice::ReadOnly)) return false;
  QString sheet = QString::fromUtf8(qss.readAll());
  // The style is switched only after the sheet has been read and found non-blank, so a failed
  // theme changes nothing.
  if (sheet.trimmed().isEmpty()) return false;
  // A style sheet draws most predictably over Fusion, whatever the desktop's own style is.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  qApp->setStyleSheet(sheet);
  return true;
}

QString CjkFontFamily() {
  // Preferred families are matched by name, ignoring case; otherwise the first family in the
  // database's order that reports Simplified Chinese is used.
  const QStringList families = QFontDatabase::families();
  for (const char* wanted : {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Sans SC",
                             "Source Han Sans SC", "Droid Sans Fallback"}) {
    QString w = QString::fromLatin1(wanted);
    if (families.contains(w, Qt::CaseInsensitive)) return w;
  }
  for (const QString& f : families)
    if (QFontDatabase::writingSystems(f).contains(QFontDatabase::SimplifiedChinese)) return f;
  return {};
}

void UseCjkFont() {
  QString family = CjkFontFamily();
  if (family.isEmpty()) return;
  QFont font = QApplication::font();
  font.setFamilies({family});
  // The size is set to 9 points whatever the previous application font's size was.
  font.setPointSize(9);
  QApplication::setFont(font);
}

}  // namespace vistrel
