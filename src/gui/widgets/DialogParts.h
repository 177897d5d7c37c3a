#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace vistrel {

// Gives `widget` the object name by which the tests find it.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// What every dialog of the program shares: its title, and no "?" button in its frame.
void SetUpDialog(QDialog* dialog, const QString& title);

// The dialog's closing buttons, in this order at the right of a row.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

// A work window's tool button, its caption beside its picture, added at the end of `bar`.
QToolButton* AddToolButton(QToolBar* bar, const char* name, const char* caption, const char* icon);

// Ctrl+F of a grid: asks for the text (offering `last`, which keeps the answer) and runs
// `findNext` on it; says so when nothing is found.
void FindWithDialog(QWidget* parent, QString& last,
                    const std::function<bool(const QString&)>& findNext);

}  // namespace vistrel
