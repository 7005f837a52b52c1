#pragma once
// Shows a window modally and returns when it has been closed. A QDialog runs
// its own exec(); any other window (a QMainWindow built on the window bases)
// runs a local event loop until it closes or is hidden by the program. A
// minimise does not end the run: under a window manager it unmaps the window
// and Qt sends a spontaneous Hide, but the window stays open, with everything
// typed in it, and comes back when restored.
//
// While a modal window is open, the keys stay with it: when a window it blocks
// becomes the active one (a click on the window behind, the window manager's
// focus), the front goes back to the modal window in front (restored when
// minimised, raised, activated, its focused control focused again:
// bringToFront).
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
// Keeps the keys with the modal window in front (above), for the whole run of
// the application; the application object calls it at start. Calling it again
// does nothing.
void keepKeysInFront();
// Gives `window` the front: restored when minimised, raised, activated, its
// focused control focused again.
void bringToFront(QWidget *window);
// A held key presses once: when a window opens or closes while Return, Enter,
// Escape or Space is held down, no press of that key reaches any window (nor
// its shortcuts) until the key has been released and pressed again. The X
// server's repeats come as a release and a press at the same time, often not
// flagged as repeats, so a press is taken for a new one only when it comes at
// another time than the release before it, or (its release lost with the
// window that had the keyboard) over a second after the key's last event, longer
// than a held key waits between repeats. Key events without a time (made by
// the program or a test tool) are left alone. Installed once, for the whole run,
// by the application object; calling it again does nothing.
void pressHeldKeysOnce();
}
