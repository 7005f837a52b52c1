#pragma once
// For the start-up benchmark (bench/bench_startup): writes "painted" on the
// standard output once the first paint of a window of the program has gone to
// the screen. The program installs it only when the environment variable
// HALVORN_TELL_FIRST_PAINT is set; a person never sees it.
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_told && o->isWidgetType()) {
            m_told = true;
            // The paint under way is flushed to the screen before the event
            // loop comes back to this.
            QTimer::singleShot(0, this, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    bool m_told = false;
};
