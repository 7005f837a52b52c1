#pragma once
// The editing base: a changed flag cleared at every open, a lock flag, the
// enabling of File "Close Window" and the File menu, which offers each
// command to the window first and closes it on an unhandled "Close Window".
//
// The base answers coreOpen and coreMenuEnable itself (final): a window built
// on it learns of its open through editOpen and of the enabling through
// editMenuEnable.
#include "rbc_windCore.h"

class rbc_windEdit : public rbc_windCore {
    Q_OBJECT
public:
    using rbc_windCore::rbc_windCore;

    // The File menu: editMenuFile, then "Close Window" (3) when that left it
    // unhandled; true when the item was carried out.
    virtual bool _mi_file_Action(int index);

    bool menuAction(const QString &name, int index) override;

protected:
    // The answers to the window base's events.
    void coreOpen() final;
    void coreMenuEnable() final;

    // Events.
    virtual void editOpen() {}
    virtual void editMenuEnable() {}
    // A File item was chosen; true when the window carried the command out.
    virtual bool editMenuFile(int index)
    {
        Q_UNUSED(index);
        return false;
    }

    virtual bool isChanged() const { return pChg; }
    virtual void setChanged(bool flag) { pChg = flag; }
    virtual bool isLocked() const { return pLck; }
    virtual void setLock(bool flag) { pLck = flag; }

private:
    bool pChg = false;
    bool pLck = false;
};
