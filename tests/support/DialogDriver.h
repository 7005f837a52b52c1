#pragma once
// Drives a modal dialog from inside its own event loop: once a visible dialog
// of the class appears, `act` runs on it (and should close it). A dialog still
// open after a few seconds is closed, so a failing test never hangs. Any
// window class will do.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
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

} // namespace dialogDriver
