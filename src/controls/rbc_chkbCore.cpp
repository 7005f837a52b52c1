/*
 * A toggle raises coreLock with the new state, then coreChanged unless the lock is set.
 */
#include "rbc_chkbCore.h"

rbc_chkbCore::rbc_chkbCore(QWidget *parent) : rbc_chkbCore(QString(), parent) {}

rbc_chkbCore::rbc_chkbCore(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { Event_ValueChanged(); });
}

void rbc_chkbCore::Event_ValueChanged()
{
    coreLock(isChecked());
    if (!isLocked()) coreChanged();
}

void rbc_chkbCore::setState(bool state)
{
    setLock(true);
    setChecked(state); // the toggled notice arrives now, under the lock
    // setChecked emits nothing when the value stays the same, so this call reports the state in
    // that case too.
    coreLock(state);
    setLock(false);
}
