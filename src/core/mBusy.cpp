/*
 * Counts the busy steps now running, so that only the outermost sets the wait cursor and takes it
 * away.
 */
#include "mBusy.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int g_depth = 0;
std::function<void(bool)> g_observer;
} // namespace

void mBusy::setObserver(std::function<void(bool busy)> observer) { g_observer = std::move(observer); }

bool mBusy::active() { return g_depth > 0; }

mBusy::mBusy()
{
    // The count goes up even without a GUI application, so that the destructor's decrement always
    // has its match.
    if (g_depth++ > 0 || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (g_observer) g_observer(true);
}

mBusy::~mBusy()
{
    if (--g_depth > 0 || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
    QGuiApplication::restoreOverrideCursor();
    if (g_observer) g_observer(false);
}

mBusy::Pause::Pause(Qt::CursorShape shape)
{
    if (!active() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
    QGuiApplication::setOverrideCursor(QCursor(shape));
    m_on = true;
}

mBusy::Pause::~Pause()
{
    // Override cursors are a stack: popping without an own push would remove the busy cursor.
    if (m_on) QGuiApplication::restoreOverrideCursor();
}
