#pragma once
// The record of a new journal entry that something was filed for before its
// first save: a row of `pend` in the journal file, written in the same
// transaction as the note (`noteFiled`) or the immunisation record
// (`immunisationFiled`) made for it, and ended (`end`) in the same transaction
// as the entry's first save or as the removal of what was filed for it when
// the entry is given up. A row left behind is therefore exactly a new entry
// the program ended without saving or giving up: the next login of its
// account gives what it names an entry of its own (mJournal::recoverPending),
// marks the row with that entry's key, and deletes it only once the person
// has been told (mJournal::pendingTold).
//
// The table is made in the transaction of the first filing that needs it, so a
// journal file nothing was ever filed in for a new entry has none; no table is
// no record. Columns: `id` the new entry's record (the token the journal
// window holds for the entry in its editor), `ownr`, `note` and `nkey` the
// entry key its note is filed under and the note's own key, `immu` the key its
// immunisation record is filed under (0: none), `main` 0 while the entry is
// pending, the key of the entry made for it once recovered.
#include <QString>
#include <QtGlobal>

class mDatabase;

namespace mPending {

inline const QString kTable = QStringLiteral("pend");
extern const QString kCreate;

// On a connection in a transaction whose journal file is `journal` ("main",
// or the schema it is attached under): records that the account's new entry
// `entry` (0: none recorded yet; set to the new record) has its note `noteKey`
// filed under the entry key `key`, or its immunisation record under `key`.
// False when the step failed (`db` tells why); `entry` is then unchanged.
bool noteFiled(mDatabase &db, const QString &journal, qint32 owner, qint64 &entry, qint32 key, qint32 noteKey);
bool immunisationFiled(mDatabase &db, const QString &journal, qint32 owner, qint64 &entry, qint32 key);
// Ends the record of the account's new entry `entry` (nothing for 0, or where
// the file has no such table), in the caller's transaction; false when the
// step failed.
bool end(mDatabase &db, const QString &journal, qint32 owner, qint64 entry);
// Whether the journal file (`journal` on the connection) holds the table.
bool hasTable(mDatabase &db, const QString &journal);

} // namespace mPending
