#include "mModal.h"

#include "mBusy.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace {
// Ends a window's modal run when the window is closed or hidden by the
// program; a minimise's spontaneous Hide leaves the window visible to Qt and
// the run going.
class CloseWatch : public QObject {
public:
    CloseWatch(QWidget *window, QEventLoop *loop) : m_window(window), m_loop(loop) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_window && e->type() == QEvent::Hide && !m_window->isVisible()) m_loop->quit();
        return QObject::eventFilter(o, e);
    }

private:
    QWidget *m_window;
    QEventLoop *m_loop;
};

// Watches which windows a modal window blocks (Qt tells each window when it
// becomes blocked and unblocked) and hands the front to the modal window in
// front when one of them becomes active.
class FrontKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::WindowBlocked:
            if (isWindow(o) && !isBlocked(o)) m_blocked.emplace_back(static_cast<QWidget *>(o));
            break;
        case QEvent::WindowUnblocked: forget(o); break;
        case QEvent::WindowActivate:
            // Later, once the activation has been handled: raising and
            // activating inside it would be undone by its end.
            if (isWindow(o) && isBlocked(o)) QTimer::singleShot(0, this, [this] { giveFront(); });
            break;
        default: break;
        }
        return false;
    }

private:
    static bool isWindow(QObject *o) { return o->isWidgetType() && static_cast<QWidget *>(o)->isWindow(); }
    bool isBlocked(const QObject *o) const
    {
        for (const QPointer<QWidget> &w : m_blocked)
            if (w == o) return true;
        return false;
    }
    void forget(const QObject *o)
    {
        std::erase_if(m_blocked, [o](const QPointer<QWidget> &w) { return !w || w == o; });
    }
    void giveFront()
    {
        QWidget *front = QApplication::activeModalWidget();
        if (!front || !front->isVisible()) return;
        // Only while a blocked window holds the front: a person who went to
        // another program keeps it.
        QWidget *active = QApplication::activeWindow();
        if (!active || active == front || !isBlocked(active)) return;
        mModal::bringToFront(front);
    }

    std::vector<QPointer<QWidget>> m_blocked;
};
} // namespace

void mModal::bringToFront(QWidget *window)
{
    if (!window) return;
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    if (QWidget *focused = window->focusWidget()) focused->setFocus(Qt::ActiveWindowFocusReason);
}

void mModal::keepKeysInFront()
{
    static QPointer<FrontKeeper> keeper;
    if (keeper || !qApp) return;
    keeper = new FrontKeeper(qApp);
    qApp->installEventFilter(keeper);
}

void mModal::runAndReturn(const std::function<void()> &modal)
{
    const QPointer<QWidget> before = QApplication::activeWindow();
    {
        // A window that waits for the person has the ordinary cursor, busy step or not.
        const mBusy::Pause pause;
        modal();
    }
    // Asked also when Qt still takes it for the active one: the display may
    // have given the keyboard to no window at all.
    if (before && before->isVisible()) before->activateWindow();
}

void mModal::run(QWidget *window, Qt::WindowModality modality)
{
    if (!window) return;
    window->setWindowModality(modality);
    if (auto *dlg = qobject_cast<QDialog *>(window)) {
        runAndReturn([dlg] { dlg->exec(); });
        return;
    }
    runAndReturn([window] {
        QEventLoop loop;
        CloseWatch watch(window, &loop);
        QPointer<QWidget> guard(window);
        window->installEventFilter(&watch);
        QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
        window->show();
        if (window->isVisible()) loop.exec(QEventLoop::DialogExec);
        if (guard) guard->removeEventFilter(&watch);
    });
}
