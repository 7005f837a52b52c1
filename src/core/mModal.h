#pragma once
// Shows a window modally and returns when it has been closed (hidden). A
// QDialog runs its own exec(); any other window (a QMainWindow built on the
// window bases) runs a local event loop until it hides.
#include <Qt>

#include <functional>

class QWidget;

namespace mModal {
void run(QWidget *window, Qt::WindowModality modality);
// Runs `modal` (a modal window's own loop, a message box's exec) and then
// gives the front back to the window that was active before: on an X display
// without a window manager a closed modal window leaves no window active, so
// typing still arrives but Return, Escape, the menu keys and the menus do not.
void runAndReturn(const std::function<void()> &modal);
}
