#pragma once
// The note that Halvorn waits for the keyring (its unlock prompt open): shown
// over the whole program while a keyring request waits, so that nothing looks
// frozen. From the wait's first moment to its end no click or key reaches the
// program (one shows the note at once), and nothing closes the note: neither
// a window manager's close box nor Escape. The event loop runs on.
class QTimer;
class QWidget;

namespace keyringWait {
// A wait begins (true) or ends (false); each begin has its end. The note
// shows once a wait has lasted kShowAfterMs, so a keyring that answers at once
// shows none.
void shown(bool waiting);
// The note while it is shown, else null (tests).
QWidget *note();
// The timer that shows the note (tests fire it).
QTimer *delay();
constexpr int kShowAfterMs = 400;
} // namespace keyringWait
