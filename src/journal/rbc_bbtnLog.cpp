#include "rbc_bbtnLog.h"

#include "core/kvJL_logn.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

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
    if (pNew != 0 && !entryNew()) {
        db_opsDelete(pNew);
        pNew = 0;
    }
    showFace();
}

bool rbc_bbtnLog::refile(qint32 key)
{
    bool moved = true;
    QString cause;
    if (pNew != 0 && pNew != key) moved = db_opsMove(pNew, key, cause);
    if (!moved) App()->alertUser(1, mSchema::kErrorTitle, mSchema::failedIn(mSchema::kUpdateFailed, dbTable(), cause));
    pNew = 0;
    pKey = key;
    return moved;
}

void rbc_bbtnLog::deleteRecord()
{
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
