#pragma once
// The note that Halvorn waits for the keyring (its unlock prompt open): shown
// over the whole program while a keyring request waits, so that nothing looks
// frozen and nothing is clicked twice meanwhile. The event loop runs on.
class QWidget;

namespace keyringWait {
// A wait begins (true) or ends (false); waits may nest. The note shows once a
// wait has lasted kShowAfterMs, so a keyring that answers at once shows none.
void shown(bool waiting);
// The note while it is shown, else null (tests).
QWidget *note();
constexpr int kShowAfterMs = 400;
} // namespace keyringWait
