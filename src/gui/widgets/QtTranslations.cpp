#include "gui/widgets/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vistrel {

QLocale DesktopLocale(const QLocale& system) {
  return system.language() == QLocale::C ? QLocale(QLocale::Chinese, QLocale::China) : system;
}

int InstallQtTranslations(const QLocale& locale) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  int loaded = 0;
  // "qt" names qtbase's catalogue and those of the other modules it was built with.
  for (const char* catalogue : {"qt", "qtwebengine"}) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator)) {
      ++loaded;
    } else {
      delete translator;
    }
  }
  return loaded;
}

}  // namespace vistrel
