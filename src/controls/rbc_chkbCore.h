#pragma once
// The check box of the program.
//
// coreChanged tells the owner of every change of the value made while the
// change lock is off (the user's clicks, and values code sets with
// setChecked); setState sets the value under the lock, so without it.
// coreLock reports every change of the state, whoever made it, so an owner
// can bring the controls that depend on the box into line.
#include "core/Hook.h"

#include <QCheckBox>

class rbc_chkbCore : public QCheckBox {
    Q_OBJECT
public:
    explicit rbc_chkbCore(QWidget *parent = nullptr);
    rbc_chkbCore(const QString &text, QWidget *parent);

    // Sets the value from code: no coreChanged; coreLock with the state,
    // also when the box already had it. Ends with the lock cleared.
    virtual void setState(bool state);

    // ---- events ------------------------------------------------------------
    // After a change of the value while the lock is off.
    virtual void coreChanged() { on_coreChanged(); }
    // On every change of the value (with the new value) and by every setState.
    virtual void coreLock(bool state) { on_coreLock(state); }

    Hook<void()> on_coreChanged;
    Hook<void(bool)> on_coreLock;

protected:
    // The framework's notice that the value changed.
    virtual void Event_ValueChanged();
    virtual bool isLocked() const { return pLck; }
    virtual void setLock(bool state) { pLck = state; }

private:
    bool pLck = false;
};
