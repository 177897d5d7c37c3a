#pragma once
// QScintilla's headers use the bare Qt keywords that this program switches off (QT_NO_KEYWORDS);
// they are spelled out for these headers only.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots
