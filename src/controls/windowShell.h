#pragma once
// What every window shares, whatever its base: the fixed frame, the refresh
// timer `timr_updt` and the cancel key.
#include <Qt>
#include <functional>

class QAbstractButton;
class QObject;
class QTimer;
class QWidget;

namespace windowShell {

// A movable frame with a title and no close, minimise or zoom button, of the
// given kind (a dialog unless told; a password prompt is a sheet). Add the
// buttons a window has: kFixedFrame | Qt::WindowCloseButtonHint.
constexpr Qt::WindowFlags fixedFrame(Qt::WindowType kind = Qt::Dialog)
{
    return kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}
inline constexpr Qt::WindowFlags kFixedFrame = fixedFrame();

// The refresh timer `timr_updt` of a window: single shot, `interval` ms,
// running action when it fires. Each change restarts it, so one pass follows
// a burst of changes.
QTimer *refreshTimer(QObject *owner, const std::function<void()> &action, int interval = 500);

// Return and Enter press the push button that has the focus, or else the
// window's default button `button`; a disabled button does nothing.
void defaultKey(QWidget *window, QAbstractButton *button);

// The cancel key (Escape) presses the button.
void cancelKey(QWidget *window, QAbstractButton *cancel);
// The cancel key (Escape) runs action (a window whose cancel button changes).
void cancelKey(QWidget *window, const std::function<void()> &action);

} // namespace windowShell
