#pragma once
// The password-change check of the preferences window: a 100 ms single-shot
// timer bound to the users file (linkTo). Each firing will check the three
// password fields and tell the window through passLock whether "Change" may
// be pressed; until that check is built it tells nothing, so "Change" stays
// disabled.
#include "core/Hook.h"

#include <QTimer>

class rbc_timrPwrd : public QTimer {
    Q_OBJECT
public:
    explicit rbc_timrPwrd(QObject *parent = nullptr);

    // Binds the check to the users database file.
    virtual void linkTo(const QString &usersFile) { pDBu = usersFile; }
    QString linkedFile() const { return pDBu; }

    // ---- events ------------------------------------------------------------
    // Whether the typed passwords allow a change.
    virtual void passLock(bool ok) { on_passLock(ok); }
    Hook<void(bool)> on_passLock;

protected:
    virtual void Event_Action() {}

private:
    QString pDBu;
};
