#pragma once
#include <QFont>
#include <QIcon>
#include <QString>

namespace vistrel {

// Registers the icons, the splash picture and the themes compiled into the program. Call once,
// before the first window is made.
void InitVistrelResources();

// The picture list shared by actions and tabs; a window's Tag picks its tab picture.
// Indexes without a picture answer an empty icon.
QIcon MainImage(int index);
// An icon of resources/icons by its file name without ".svg".
QIcon ResourceIcon(const char* name);

// Applies a named window theme (a style sheet of resources/themes); false, with the look left
// as it was, when there is no such theme or it cannot be read.
bool ApplyTheme(const QString& name);

// A font family that holds the Chinese glyphs the windows show, or empty when none is installed.
QString CjkFontFamily();
// The application font: the CJK family when there is one, so Latin and Chinese text match.
void UseCjkFont();

}  // namespace vistrel
