#pragma once
// Timers and the event loop in tests, without fixed waits: a timer a test only
// waits for is fired at once; "nothing else happened" is checked once every
// event already due has run. Qt Core only.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QtTest>

namespace testenv {
// Times out an active timer now, as its own time-out would (a single-shot
// timer stops first, so do we): whatever is connected runs. True when it was active.
inline bool fireTimer(QTimer *timer)
{
    if (!timer || !timer->isActive()) return false;
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    return true;
}

// Runs the event loop until everything that was already due has run: a call
// queued now and a zero timer started now have both come through (queued
// calls run in order, zero timers in the order they were started). False when
// that takes over five seconds.
inline bool settle()
{
    QObject marker;
    bool queued = false, timed = false;
    QMetaObject::invokeMethod(
        &marker, [&queued] { queued = true; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &marker, [&timed] { timed = true; });
    return QTest::qWaitFor([&] { return queued && timed; }, 5000);
}

// Counts the Show events of the objects it filters (installEventFilter).
struct showCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) ++count;
        return false;
    }
};
} // namespace testenv
