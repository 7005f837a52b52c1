/*
 * Fills the journal records from the file's bytes and judges ownership by the first entry and
 * first note alone.
 */
#include "rbc_mprtMain.h"

bool rbc_mprtMain::checkOwner(qint32 userId) const
{
    if (!hasLog() || pLog.entries.first().ownr != userId) return false;
    return !hasNote() || pLog.notes.first().ownr == userId;
}

bool rbc_mprtMain::importRead(const QByteArray &bytes, int format, mImportFile::Failure &failure)
{
    return mImportRecords::readJournal(bytes, format, pLog, failure);
}
