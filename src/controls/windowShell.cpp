#include "windowShell.h"

#include <QAbstractButton>
#include <QShortcut>
#include <QTimer>

namespace windowShell {

QTimer *refreshTimer(QObject *owner, const std::function<void()> &action, int interval)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QStringLiteral("timr_updt"));
    t->setSingleShot(true);
    t->setInterval(interval);
    QObject::connect(t, &QTimer::timeout, owner, action);
    return t;
}

void cancelKey(QWidget *window, QAbstractButton *cancel)
{
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(esc, &QShortcut::activated, cancel, &QAbstractButton::click);
}

void cancelKey(QWidget *window, const std::function<void()> &action)
{
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(esc, &QShortcut::activated, window, action);
}

} // namespace windowShell
