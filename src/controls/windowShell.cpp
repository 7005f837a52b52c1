#include "windowShell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace windowShell {

namespace {
// While a window's refresh pass is pending, a click in the window, a key that
// presses a button (Return or Enter for the default button, Space on a focused
// button) or one that moves the focus (Tab, Shift+Tab) runs the pass first: the
// button acts on the state the person sees, not on the state before the last
// keystroke or selection, and Tab reaches a field the typing just enabled.
// A click runs it before the click finds its control (a field the pass enables
// takes the click and the focus). And what is typed (a key, an input method's
// text, a paste with the middle button, a drop) has its pass at once, right
// after the window took it: whatever the typed value enables is enabled as it
// is typed, not once the typing pauses.
class PendingPass : public QObject {
public:
    PendingPass(QTimer *timer, QWidget *owner, std::function<void()> action)
        : QObject(timer), m_timer(timer), m_owner(owner), m_action(std::move(action))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (types(event) && inWindow(watched)) passAfterTyping();
        if (!m_timer->isActive()) return false;
        // The window's own press comes before any of its controls has it.
        if (isPress(event) && watched->isWindowType() && m_owner->window()->windowHandle() == watched) {
            m_timer->stop();
            m_action();
            return false;
        }
        if (!watched->isWidgetType() || !pressesButton(watched, event)) return false;
        auto *w = static_cast<QWidget *>(watched);
        if (w->window() != m_owner->window()) return false;
        m_timer->stop();
        m_action();
        return false;
    }

private:
    static bool isPress(const QEvent *event)
    {
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    }
    static bool types(const QEvent *event)
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonRelease:
        case QEvent::Drop: return true;
        default: return false;
        }
    }
    bool inWindow(QObject *watched) const
    {
        return watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_owner->window();
    }
    // Once the event has been taken (and its change has started the timer).
    void passAfterTyping()
    {
        if (m_afterTyping) return;
        m_afterTyping = true;
        QTimer::singleShot(0, this, [this] {
            m_afterTyping = false;
            if (!m_timer->isActive()) return;
            m_timer->stop();
            m_action();
        });
    }
    bool m_afterTyping = false;
    static bool pressesButton(QObject *watched, QEvent *event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: return true;
        case QEvent::ShortcutOverride: // a key bound as a shortcut is offered so before it acts
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return true;
            return (key == Qt::Key_Space || key == Qt::Key_Select) && qobject_cast<QAbstractButton *>(watched);
        }
        default: return false;
        }
    }
    QTimer *m_timer;
    QWidget *m_owner;
    std::function<void()> m_action;
};
} // namespace

QTimer *refreshTimer(QObject *owner, const std::function<void()> &action, int interval)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QStringLiteral("timr_updt"));
    t->setSingleShot(true);
    t->setInterval(interval);
    QObject::connect(t, &QTimer::timeout, owner, action);
    if (owner && owner->isWidgetType()) new PendingPass(t, static_cast<QWidget *>(owner), action);
    return t;
}

void defaultKey(QWidget *window, QAbstractButton *button)
{
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *sc = new QShortcut(QKeySequence(key), window);
        QObject::connect(sc, &QShortcut::activated, window, [window, button] {
            // A push button reached with Tab is the one Return means (a
            // check box or radio button that has the focus is not).
            auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
            QAbstractButton *target = focused && focused->window() == window->window() ? focused : button;
            if (target && target->isEnabled()) target->click();
        });
    }
}

namespace {
// Escape acts on the window only when nothing in it took the key: an open
// pop-up list (or a field's own list) closes first, as in a dialog.
class CancelKey : public QObject {
public:
    CancelKey(QWidget *window, std::function<void()> action) : QObject(window), m_action(std::move(action))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};
} // namespace

void cancelKey(QWidget *window, QAbstractButton *cancel)
{
    new CancelKey(window, [cancel] { cancel->click(); });
}

void cancelKey(QWidget *window, const std::function<void()> &action) { new CancelKey(window, action); }

void tabOrder(std::initializer_list<QWidget *> controls)
{
    QWidget *before = nullptr;
    for (QWidget *w : controls) {
        if (before) QWidget::setTabOrder(before, w);
        before = w;
    }
}

} // namespace windowShell
