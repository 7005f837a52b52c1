/*
 * Builds an editing window's open, File menu and menu enabling on top of the window base.
 */
#include "rbc_windEdit.h"

#include <QAction>

void rbc_windEdit::coreOpen()
{
    // Comes before editOpen, so a change flagged there survives the open.
    setChanged(false);
    editOpen();
}

void rbc_windEdit::coreMenuEnable()
{
    mi_file(3)->setEnabled(true);
    editMenuEnable();
}

bool rbc_windEdit::_mi_file_Action(int index)
{
    if (editMenuFile(index)) return true; // carried out: offered to no one else
    if (index != 3) return false;
    close();
    return true;
}

bool rbc_windEdit::menuAction(const QString &name, int index)
{
    if (name == QLatin1String("mi_file")) return _mi_file_Action(index);
    return rbc_windCore::menuAction(name, index);
}
