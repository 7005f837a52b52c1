#pragma once
// What every window shares, whatever its base: the fixed frame, the refresh
// timer `timr_updt` and the cancel key.
//
// controls/windowShell.h: `windowShell::kFixedFrame` (title, no close/minimise/zoom; add the buttons a window has:
// `kFixedFrame | Qt::WindowCloseButtonHint`; a sheet: `fixedFrame(Qt::Sheet)`), `refreshTimer(owner, action,
// interval = 500)` makes the single-shot `timr_updt` (while it is pending, a click in the window or Return/Enter, or
// Space on a button, runs the pass first; a typed change, a paste or a drop has it at once), `cancelKey(window, button)` / `cancelKey(window, action)` bind Escape (an open pop-up list closes first),
// `defaultKey(window, button)` binds Return/Enter to the focused push button, else the default one (a window whose
// field takes Return, the note editor, makes its buttons auto-default instead); `tabOrder({...})` sets the Tab
// order: every window's controls in reading order, each opening with the focus in its first field
// (tests/app/tst_keyboard.cpp holds every window and page to it). Every window uses them, whatever its
// base. dialogs/dialogShell.h adds what the small dialogs share (`layout(dialog, size)`: the specified fixed size,
// the menu's keys and no bar; labels, button pairs, `runWithin`).
#include <Qt>
#include <functional>
#include <initializer_list>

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
// a burst of changes; a change typed into the window (or pasted, dropped) has
// its pass right after the window took it.
QTimer *refreshTimer(QObject *owner, const std::function<void()> &action, int interval = 500);

// Return and Enter press the push button that has the focus, or else the
// window's default button `button`; a disabled button does nothing.
void defaultKey(QWidget *window, QAbstractButton *button);

// The cancel key (Escape) presses the button; while a pop-up list of the
// window is open, it closes that list alone.
void cancelKey(QWidget *window, QAbstractButton *cancel);
// The cancel key (Escape) runs action (a window whose cancel button changes).
void cancelKey(QWidget *window, const std::function<void()> &action);

// Tab goes from each control to the next, in the order given: a window's
// controls in reading order (rows top down, each row from the left, a
// button bar left to right), from the field the window opens in: controls
// above it that work on it come right after it, before the buttons. The
// controls must take the focus by Tab already; a page's controls may be
// listed with the others, Tab skips the ones of the pages not shown.
void tabOrder(std::initializer_list<QWidget *> controls);

} // namespace windowShell
