#pragma once
#include <QLocale>

namespace vistrel {

// The language of Qt's own texts (file dialogs, the standard buttons, text fields' and the
// browser's context menus): the system's, Simplified Chinese when none is set (the C locale),
// since the program's own texts are Chinese.
QLocale DesktopLocale(const QLocale& system = QLocale::system());

// Loads Qt's and Qt WebEngine's catalogues for `locale` from Qt's translations folder into the
// application (which owns them). Answers how many were found; none is no error (English stays).
int InstallQtTranslations(const QLocale& locale);

}  // namespace vistrel
