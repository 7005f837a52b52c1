#pragma once
// What the small dialogs share: their fixed size, the menu bar's keys (a
// dialog shows no menu bar of its own on this platform), labels, separators
// and buttons made the same way, and the modal run within the window that
// opens them. Their frame, refresh timer and cancel key: controls/windowShell.h.
#include <QSize>
#include <QString>
#include <Qt>
#include <functional>

class QBoxLayout;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QObject;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace dialogShell {

// The dialog's main layout; the dialog is made `size` and fixed, shows no menu
// bar, and the bar's items reach it by their keys while it is in front.
QVBoxLayout *layout(QDialog *dialog, QSize size);
// A right-aligned static text.
QLabel *label(QWidget *parent, const QString &name, const QString &text);
// A horizontal line.
QFrame *separator(QWidget *parent, const QString &name);
// A push button; the default one is pressed by Return (when enabled). No
// button becomes the default by taking the focus.
QPushButton *button(QWidget *parent, const QString &name, const QString &caption, bool isDefault);
// The buttons at the bottom right, left to right.
QHBoxLayout *buttonRow(QWidget *left, QWidget *right);
// The confirming button (element 0, the default) and Cancel (element 1) of the
// button array `name`, Cancel on the left; a press calls action with the index.
QHBoxLayout *buttonPair(QDialog *dialog, const QString &name, const QString &confirm, QPushButton *out[2],
                        const std::function<void(int)> &action);
// Shows the dialog modally within parent (the whole application without one)
// and returns when it has closed.
void runWithin(QDialog *dialog, QWidget *parent);

} // namespace dialogShell
