#pragma once
// A step that may take a while shows that it is working: from the moment it
// starts, a busy cursor stands over the program's windows, and the cursor of
// before comes back however the step ends (its end, an early return, a
// failure told on the way). One line at the step's start:
//
//     mBusy busy;
//
// Steps nest (an inner one changes nothing). A window that waits for the
// person meanwhile (a message box, a question, a file or print dialog: every
// modal run of mModal) has the ordinary cursor while it is open
// (`mBusy::Pause`); the note of a long print shows the busy arrow, whose Stop
// takes a click.
//
// Test seam: `setObserver` is told each time the busy cursor is set (true) and
// taken away (false).
#include <Qt>

#include <functional>

class mBusy {
public:
    mBusy();
    ~mBusy();
    mBusy(const mBusy &) = delete;
    mBusy &operator=(const mBusy &) = delete;

    // True while a step is busy.
    static bool active();

    // While it lives, inside a busy step, the cursor is `shape` (the arrow by
    // default); outside one it changes nothing.
    class Pause {
    public:
        explicit Pause(Qt::CursorShape shape = Qt::ArrowCursor);
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        bool m_on = false;
    };

    // ---- test seam ---------------------------------------------------------
    static void setObserver(std::function<void(bool busy)> observer);
};
