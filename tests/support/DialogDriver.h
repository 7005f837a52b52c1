#pragma once
// Drives a modal dialog from inside its own event loop: once a visible dialog
// of the class appears, `act` runs on it (and should close it). A dialog still
// open after a few seconds is closed, so a failing test never hangs. Any
// window class will do.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace dialogDriver {

template <class D>
D *findShown()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<D *>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Disarms the driver when it goes out of scope.
using Armed = std::unique_ptr<QTimer>;

// Arms the driver; call it right before the code that shows the dialog and
// keep the result while it runs. `ran` (when given) tells whether act ran.
template <class D>
[[nodiscard]] Armed whenShown(std::function<void(D *)> act, bool *ran = nullptr)
{
    if (ran) *ran = false;
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto done = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, done, act, ran] {
        D *d = findShown<D>();
        if (d && !*done) {
            *done = true;
            if (ran) *ran = true;
            act(d);
        } else if (clock->elapsed() > 5000) {
            if (d && !d->close()) d->hide(); // a window that asks is let go unasked
            timer->stop();
        } else if (*done && !d) {
            timer->stop();
        }
    });
    timer->start(10);
    return Armed(timer);
}

// Opens a window as the program does and runs `act` on it while it is shown.
using Act = std::function<void(QWidget *)>;
using Opener = std::function<void(const Act &)>;

// A window of class W that the program shows modally: `open` shows it and
// returns when it has closed; `act` runs while it is shown (and closes it).
template <class W>
Opener modal(std::function<void()> open)
{
    return [open](const Act &act) {
        bool ran = false;
        const Armed armed = whenShown<W>([&act](W *w) { act(w); }, &ran);
        open();
        QVERIFY(ran);
    };
}

} // namespace dialogDriver
