#pragma once
#include <QObject>
#include <QString>
#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QPushButton;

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

}  // namespace vistrel
