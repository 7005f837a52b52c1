/*
 * Keeps the last key given beside the held one; dbKey prefers the held key while it is not 0.
 */
#include "rbc_bbtnLog.h"


rbc_bbtnLog::rbc_bbtnLog(QWidget *parent) : QToolButton(parent) {}

void rbc_bbtnLog::setLook(const QString &name, const QString &caption, const QString &tag)
{
    setObjectName(name);
    setText(caption);
    setToolTip(tag);
    setFixedSize(110, 22);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
}

void rbc_bbtnLog::update(qint32 key)
{
    pKey = key;
    // With 7 held, update(9) for a stored entry deletes record 7, and dbKey then answers 9.
    if (pNew != 0 && !entryNew()) {
        db_opsDelete(pNew);
        pNew = 0;
    }
    showFace();
}

void rbc_bbtnLog::entrySaved(qint32 key)
{
    pNew = 0;
    pKey = key;
}

void rbc_bbtnLog::deleteRecord()
{
    // Must come before pNew is cleared, or dbKey would fall back to pKey and miss the held record.
    if (dbKey() != 0) db_opsDelete(dbKey());
    pNew = 0;
}

void rbc_bbtnLog::holdRecord()
{
    if (!entryNew()) {
        pNew = 0;
        return;
    }
    const qint32 key = dbKey();
    pNew = key != 0 && db_hasRecord(key) ? key : 0;
}
