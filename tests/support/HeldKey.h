#pragma once
// A key held down as an X server delivers it: the press, then each repeat as
// a release and a press at one time, neither flagged as a repeat, then the
// release. Each event goes, from the event loop on its own, to what has the
// keyboard at that moment (the modal window in front, its focused control),
// shortcuts first, as a person's key does. Then, after `held` has looked at
// the state, the person presses the key once more, at a time of its own.
// `runSteps` and `send` make other sequences (a release that never comes).
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace heldkey {

inline QString textOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    case Qt::Key_Space: return QStringLiteral(" ");
    default: return {};
    }
}

// One key event at time `at` (ms) to the front window's focused control.
inline void send(QEvent::Type type, int key, quint64 at)
{
    QWidget *front = QApplication::activeModalWidget();
    if (!front) front = QApplication::activeWindow();
    if (!front) return;
    QWidget *to = front->focusWidget() ? front->focusWidget() : front;
    QKeyEvent e(type, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, textOf(key));
    e.setTimestamp(at);
    QApplication::sendEvent(to, &e);
}

// Runs each step from the event loop on its own, the next one set before it
// runs: a step that opens a modal window leaves the next to run inside that
// window's loop. Returns when all ran (a window still open at the end is
// closed so every loop returns).
inline void runSteps(std::vector<std::function<void()>> steps)
{
    struct Run {
        std::vector<std::function<void()>> steps;
        size_t next = 0;
        QEventLoop *loop = nullptr;
    };
    auto run = std::make_shared<Run>();
    run->steps = std::move(steps);
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [run, weak = std::weak_ptr<std::function<void()>>(tick)] {
        if (run->next == run->steps.size()) {
            // Windows the keys left open go, so every loop returns.
            while (QWidget *open = QApplication::activeModalWidget()) open->close();
            if (run->loop) run->loop->quit();
            return;
        }
        const std::function<void()> step = run->steps[run->next++];
        if (const auto t = weak.lock()) QTimer::singleShot(5, *t);
        if (step) step();
    };
    QEventLoop loop;
    run->loop = &loop;
    QTimer::singleShot(5, *tick);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a bound, never reached when the steps run
    loop.exec();
    run->loop = nullptr;
}

// A time for a test's key events, later than any given before (ms).
inline quint64 freshTime()
{
    static quint64 clock = 100000; // times go on from test to test
    clock += 10000;
    return clock;
}

// Holds `key` with `repeats` repeats, runs `held` (the key still down: what
// the hold did), releases it, presses it once more and runs `after`. Returns
// when all was sent, each press's window closed or not.
inline void holdThenPressAgain(int key, int repeats, const std::function<void()> &held,
                               const std::function<void()> &after)
{
    const quint64 t = freshTime();
    std::vector<std::function<void()>> steps;
    steps.push_back([=] { send(QEvent::KeyPress, key, t); });
    for (int i = 1; i <= repeats; ++i) {
        const quint64 at = t + 500 + 40 * quint64(i);
        // Each on its own: a release that opens a window leaves the press to come inside its loop.
        steps.push_back([=] { send(QEvent::KeyRelease, key, at); });
        steps.push_back([=] { send(QEvent::KeyPress, key, at); });
    }
    steps.push_back(held);
    steps.push_back([=] { send(QEvent::KeyRelease, key, t + 2000); });
    steps.push_back([=] { send(QEvent::KeyPress, key, t + 3000); });
    steps.push_back([=] { send(QEvent::KeyRelease, key, t + 3080); });
    steps.push_back(after);
    runSteps(std::move(steps));
}

} // namespace heldkey
