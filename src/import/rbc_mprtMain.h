#pragma once
// The importer of journal entries and their notes (table "main" and the notes
// table "kvJL"), from the journal export's CSV blocks or XML sections.
#include "formats/mImportRecords.h"
#include "rbc_mprtCore.h"

class rbc_mprtMain : public rbc_mprtCore {
public:
    // True when at least one entry was read.
    bool hasLog() const { return !pLog.entries.isEmpty(); }
    // True when at least one note was read.
    bool hasNote() const { return !pLog.notes.isEmpty(); }
    // The file's first entry (and, when it has notes, its first note) belong
    // to the account `userId`; false without entries.
    bool checkOwner(qint32 userId) const;
    // The entries in file order (the caller's list is replaced).
    void getLog(QList<mImportRecords::Entry> &list) const { list = pLog.entries; }
    const QList<mImportRecords::Entry> &entries() const { return pLog.entries; }
    // The first note, in file order, of the entry with this file id; null when none.
    const mImportRecords::Note *getNote(qint32 entryId) const { return pLog.noteOf(entryId); }

protected:
    void importBegin() override { pLog = {}; }
    bool importRead(const QByteArray &bytes, int format, mImportFile::Failure &failure) override;

private:
    mImportRecords::Journal pLog;
};
