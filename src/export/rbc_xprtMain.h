#pragma once
// The journal export: the logged-in account's entries (all, or those not
// private) in the journal list's order, then the notes of the exported
// entries, numbered in the order of their entries; before them, when chosen,
// the bio part (rbc_xprtBiod::exportBiod). The journal list drives one export:
//     rbc_xprtMain w;
//     if (w.open(window())) {
//         if (w.includeUserBio() > 0) w.exportBiod(w.includeUserBio(), App()->userID());
//         w.setFilter(viewCondition(), orderClause());
//         w.exportMain(&db, App()->userID());
//         w.close();
//     }
// The options come from the assistant's result ("xbio", "xprv", "xnte"). The
// View condition is kept and not applied; the order clause is rebuilt from
// the list's known columns (mJournalOrder), never pasted.
//
// Reading: the categories, the entries and (with notes) the note keys and the
// notes' texts, one query each, on the list's connection and one connection
// to the notes file; enciphered texts with one keyed cipher. The texts of each
// format are mExportJournal's.
//
// A text that can't be deciphered is written empty (never as "Fail"); after
// the export the person is told once which entries and notes those were, in
// place of the beep.
//
// Journal export: `rbc_xprtMain` (export/rbc_xprtMain.h), driven by `rbc_listMain::dataExport`. Its texts are
// `mExportJournal` (formats/, widget-free: heads, entry and note records, feet per format); it reads categories,
// entries, note keys and notes with one query each (`mDatabase::read`) and deciphers with one `mCipher`; the records
// are appended as UTF-8 bytes from the engine's cells (`Row::utf8`, handed to the `mExportJournal::Entry` fields
// with `QByteArray::fromRawData`; `appendEntry`, `appendNote`: templates split once at their placeholders), with no
// text made and nothing allocated per row. A text that can't be deciphered is written empty and told once after the
// export (`exportSucceeded`, the base's hook after a good close, in place of the beep). The bio part: `rbc_xprtMain`
// derives from the bio export writer `rbc_xprtBiod`, whose `exportBiod(sections, userID)` writes it ahead of the
// journal; it answers `mainOptions`.
#include "rbc_xprtBiod.h"

#include <QStringList>

class mDatabase;

class rbc_xprtMain : public rbc_xprtBiod {
public:
    // The bio-section mask (1 general, 2 medical, 4 contact; 0 none), whether
    // private entries and whether notes go out: the assistant's choices.
    virtual qint32 includeUserBio();
    virtual bool includePrivates();
    virtual bool includeNotes();
    // Keeps the list's View condition and order clause for exportMain.
    virtual void setFilter(const QString &condition, const QString &order);
    // Writes the journal section and, when exported entries have notes, the
    // notes section. Nothing for a missing database or user 0; a connected
    // database stays connected, one that isn't is connected and closed again.
    virtual void exportMain(mDatabase *db, qint32 userID);
    // The order clause the entries are read in (see mJournalOrder::clause).
    QString orderClause() const;
    QString condition() const { return pCon; }
    // What could not be deciphered in the last exportMain ("the entry of
    // 2024-03-01", "note 3").
    QStringList undeciphered() const { return m_undeciphered; }

    static const QString kUndecipheredMessage;

protected:
    // Always true: the assistant opens on its options page.
    bool mainOptions() override { return true; }
    void exportInit(const Dictionary &prefs) override;
    void exportSucceeded() override;

private:
    qint32 pBio = 0;
    bool pPrv = false;
    bool pNte = false;
    QString pCon;
    QString pOrd;
    QStringList m_undeciphered;
};
