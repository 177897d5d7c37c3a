#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>

class QAction;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;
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

// How a tool button shows itself: its caption beside its picture (the work windows' bars), its
// picture alone with the caption as its hint and accessible name (the browser), or its caption
// under its picture at a fixed size (the main window's bar).
enum class TToolButtonLook { TextBesideIcon, IconOnly, TextUnderIcon };

// The one maker of tool buttons: named for the tests, added at the end of `bar`, running
// `clicked` on a click. An icon-only button may take a `hint` other than its caption.
QToolButton* AddToolButton(QToolBar* bar, const char* name, const QString& caption,
                           const char* icon, std::function<void()> clicked,
                           TToolButtonLook look = TToolButtonLook::TextBesideIcon,
                           const QString& hint = {});
// The same for a button that shows and triggers `action` (caption, picture and state follow it).
QToolButton* AddToolButton(QToolBar* bar, const char* name, QAction* action, TToolButtonLook look);
// A window's handler as what a click runs.
template <class W>
std::function<void()> Bound(W* window, void (W::*handler)()) {
  return [window, handler] { (window->*handler)(); };
}

// The width `edit` needs to show `sample` whole, frame and margins included, in its own font.
int TextFieldWidth(const QLineEdit* edit, const QString& sample);
// Gives `edit` that width for `sample` as its least: a narrow window wraps or scrolls its
// fields instead of cutting their values.
void FitWidthToText(QLineEdit* edit, const QString& sample);

// A read-only list of rows (the task, worker, job and found-item lists): whole rows selected,
// grid lines, alternate colours, no row numbers, one fixed row height so that a long list
// scrolls without measuring its rows, titles to the left.
QTableView* NewRowList(const char* name, QWidget* parent);

// Ctrl+F of a grid: asks for the text (offering `last`, which keeps the answer) and runs
// `findNext` on it; says so when nothing is found.
void FindWithDialog(QWidget* parent, QString& last,
                    const std::function<bool(const QString&)>& findNext);

}  // namespace vistrel
