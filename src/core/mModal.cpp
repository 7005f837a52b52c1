#include "mModal.h"

#include "mBusy.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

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

// Return, Enter, Escape and Space, as the person holds them: down or up, and
// whether a window opened or closed since the key's last press or release
// (in the handling of either: a button that acts on Space's release). Such a
// key takes no press (nor release) until it was released and then pressed at
// another time than that release: a repeat's release and press come at the
// same time.
class HeldKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: return swallowed(static_cast<QKeyEvent *>(e));
        case QEvent::Show:
        case QEvent::Hide:
            if (isWindow(o)) holdOver();
            return false;
        case QEvent::ApplicationDeactivate:
            // The keys go to another program, their releases too.
            for (Key &k : m_keys) k = Key();
            return false;
        default: return false;
        }
    }

private:
    struct Key {
        bool seen = false;     // a press or release of it came with a time
        bool down = false;
        bool heldOver = false; // a window opened or closed since it went down or up
        bool released = false; // since then
        quint64 releasedAt = 0;
        quint64 lastAt = 0;    // its last press or release
    };
    // A key held down repeats at least this often, its first repeat included
    // (X waits 660 ms by default, desktops 500 to 600 ms).
    static constexpr quint64 kRepeatsWithin = 1000;
    static int index(int key)
    {
        switch (key) {
        case Qt::Key_Return: return 0;
        case Qt::Key_Enter: return 1;
        case Qt::Key_Escape: return 2;
        case Qt::Key_Space: return 3;
        default: return -1;
        }
    }
    // A window of its own (a message box, a dialog, a main window), not a
    // tool tip, menu or pop-up list.
    static bool isWindow(const QObject *o)
    {
        if (!o->isWidgetType()) return false;
        const auto *w = static_cast<const QWidget *>(o);
        const Qt::WindowType type = w->windowType();
        return w->isWindow() && type != Qt::ToolTip && type != Qt::Popup && type != Qt::SplashScreen;
    }
    // A key up takes its next press all the same, unless that press comes at
    // the time of its last release (a repeat's).
    void holdOver()
    {
        for (Key &k : m_keys) {
            if (!k.seen) continue;
            k.heldOver = true;
            k.released = !k.down;
        }
    }
    // Seen once for each receiver on the event's way (the window, then the
    // focused control and its parents): each sighting decides the same.
    bool swallowed(QKeyEvent *e)
    {
        const int i = index(e->key());
        const quint64 at = e->timestamp();
        if (i < 0 || at == 0) return false;
        Key &k = m_keys[i];
        k.seen = true;
        const quint64 before = std::exchange(k.lastAt, at);
        if (e->type() == QEvent::KeyRelease) {
            k.down = false;
            k.released = true;
            k.releasedAt = at;
            return k.heldOver;
        }
        // A press, or its offer to the shortcuts, which comes first. A key
        // whose release went to a window that closed meanwhile (X gives it to
        // the window that had the keyboard) came up all the same when nothing
        // of it came for longer than a held key waits between repeats.
        if (k.heldOver && !k.released && before != 0 && (at < before || at - before > kRepeatsWithin)) {
            k.released = true;
            k.releasedAt = before;
        }
        if (k.heldOver && k.released && at != k.releasedAt) k.heldOver = false; // pressed anew
        k.down = true;
        if (!k.heldOver) return false;
        // Offered to no shortcut, and the press itself reaches no control.
        if (e->type() == QEvent::ShortcutOverride) e->accept();
        return true;
    }

    Key m_keys[4];
};
} // namespace

void mModal::pressHeldKeysOnce()
{
    static QPointer<HeldKeys> keys;
    if (keys || !qApp) return;
    keys = new HeldKeys(qApp);
    qApp->installEventFilter(keys);
}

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
