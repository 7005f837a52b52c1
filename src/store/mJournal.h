#pragma once
// The journal entries of an account: rows of `main` in the journal file, with
// what is filed under an entry's key (its immunisation record in `immu`, its
// note in the notes file). A Milestone has no stop date; an Event that has
// not ended is stored with the open end "9999-01-01". The entry text is
// enciphered under the session key when the account enciphers (`hide` 1); each
// row is read as its own flag says it is stored.
//
// Widget-free, on the session value `mSession` (`App()->session()`: id, key, encrypt, files), failures answered to
// the caller, which shows them. `mJournal`: an entry's row from the editor's `Entry` and back (`newRow`,
// `editedRow`, `readRow`: texts enciphered as the row says), the list's query and category names, `addEntry` and
// `removeEntry` (entry, immunisation record and note in one transaction each), `abandonEntry`, `recoverPending` (what
// the program recorded of a new entry it ended without saving gets an entry of its own), `freeKey`, the immunisation record filed under an entry key, and
// `merge` (the import). `mNotes`: read, add, update, move and delete an entry's note. The journal windows, lists and
// buttons gather their controls and call them.
//
// A merge is all or nothing: ONE transaction over every file it writes (the journal merge attaches the notes file as
// `note`), keys in use read once and probed with `mRecordKey::freeKey(used, start)`. Any failure (a refused row, a
// text the cipher can't take, a damaged file) rolls everything back and is told with what was not imported ("Nothing
// was imported"); the maker then calls `setFailed()`, so there is no beep. An entry keeps its category where it can
// be known (`mJournal::merge`): a built-in or own key (of the same name where the file names it, XML), else the
// account's own (before a built-in) category of the name the file gives or that the key has in this journal file
// (another account's); the rest are stored as 0 and counted. `uncategorized` counts them first, writing nothing, so
// the journal asks before it merges (import the categories first, go on without them, or Cancel). A missing
// date stays NULL. Imported rows write `vers` as the editors do (`mDatabase::text`).
#include "mImported.h"
#include "mSession.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <concepts>
#include <functional>

class mDatabase;

namespace mJournal {

// A text cipher (encrypt or decrypt `text` into `out`; false when it failed).
// Empty: the session key's own (mEncryption).
using Cipher = std::function<bool(const QString &text, bool encrypt, QString &out)>;

// The stored stop date of an entry that has not ended.
extern const QString kOpenEnd;
// Whether a stored stop date means "not ended": none, or a year of 9999 or later.
bool isOngoing(const QString &edat);
// The stop date of an entry where a person reads it (the journal list, the
// printout, the HTML export): kContinuing, "Continuing", for an Event that has
// not ended; else `shown()`, the stored date as the caller shows it (formatted
// only where it is shown: most Events of a long journal are ongoing).
extern const QString kContinuing;
template <typename Format>
    requires std::invocable<Format>
QString stopShown(bool event, const QString &edat, Format &&shown)
{
    if (event && isOngoing(edat)) return kContinuing;
    return shown();
}

// An entry as the editor shows it.
struct Entry {
    QString desc{};       // deciphered
    bool evnt = false;    // an Event (true) or a Milestone
    QString sdat{};       // ISO start date
    QString edat{};       // ISO stop date (an Event that has ended)
    bool ongoing = false; // an Event that has not ended
    bool dunk = false;    // the dates are uncertain
    qint32 clas = 0;      // category key
    bool priv = false;
};

// The columns and values of a new entry row under `key`, dated today; false
// when the text could not be enciphered.
bool newRow(const mSession &s, qint32 key, const Entry &e, QStringList &columns, QVariantList &values,
            const Cipher &cipher = {});
// A stored row with the editor's values in place (text in the row's own form,
// `dmod` today); false when the text could not be enciphered.
bool editedRow(const mSession &s, const QSqlRecord &stored, const Entry &e, QSqlRecord &out, const Cipher &cipher = {});
// The entry of a stored row and its key; false when its text can't be deciphered.
bool readRow(const mSession &s, const QSqlRecord &row, Entry &out, qint32 &key, const Cipher &cipher = {});

// ---- the list -------------------------------------------------------------------
// The list's query: key, private, event, text, start, stop, uncertain,
// category, hide of the account's entries (one value bound: the account's id),
// narrowed by `condition` and ordered by `order` (fixed texts only).
QString listQuery(const QString &condition, const QString &order);
// The same query for the keys from a first to a last one (three values
// bound: the account's id, the first and the last key), in the order of the keys.
QString listPartQuery(const QString &condition);
// The lowest and highest key of the journal's entries (of any account) on a
// connected journal database; false when it holds none or can't be read.
bool keySpan(mDatabase &db, qint64 &low, qint64 &high);
// The names of the account's own and the shared categories, by key, on a
// connected journal database, after a check of the pages of `clas`
// (mCategories::check); false (`names` empty) when they can't be read whole.
bool categoryNames(mDatabase &db, qint32 owner, QHash<qint32, QString> &names);

// ---- adding ---------------------------------------------------------------------
// What was filed for a new entry before its first save (a note, an immunisation
// record made while the editor held it): the entry keys they were filed under,
// 0 for none.
struct Filed {
    qint32 note = 0;
    qint32 immunisation = 0;
    qint64 pending = 0; // the record of the new entry (store/mPending.h); 0: none
};
// Notes: the notes file, or the note's move in it, failed; Journal: a step on
// the journal file failed; NotesClosed: a note is to move and the notes file
// can't be opened.
enum class AddFailure { None, NotesClosed, Journal, Notes };
// Stores a new entry (`newRow`'s columns and values under `key`) and files
// under its key what was filed for it under other keys, in ONE transaction on
// the connected journal database with the notes file attached for the while:
// the entry with its note and immunisation record, or nothing (a kill at any
// step leaves the files as they were). The notes are moved after a check of
// the notes file's pages, so none that damage hides stays behind. The record
// of the new entry (`filed.pending`) ends in the same transaction.
bool addEntry(mDatabase &db, const mSession &s, qint32 key, const QStringList &columns, const QVariantList &values,
              const Filed &filed, AddFailure &why);

// Gives up a new entry that was never saved: deletes, in ONE transaction over
// the journal file and the notes file, the account's note filed for it (only
// where it has exactly one under that key), its immunisation record and the
// record of the entry (mPending); nothing when nothing was filed. False
// when it failed (nothing deleted): `cause` then tells why in words, or is empty.
bool abandonEntry(const mSession &s, const Filed &filed, QString *cause = nullptr);

// What the program recorded of new entries it ended without saving or giving
// up (store/mPending.h), and only that: `recoverPending` gives each such entry
// of the account one entry described `text` holding everything filed for it
// (enciphered as the account enciphers; dated the day the immunisation was
// given, else the day the note was added, else today, dates uncertain; the
// immunisation category where it holds an immunisation record), under the key
// its note (else its record) is filed under where nothing else is filed
// there, else under a free key (`freeKey`, the keys every record holds taken)
// they move to, in ONE transaction over both files. The records stay, marked
// with their entries' keys, until `pendingTold`: `out` tells every entry
// recovered and not yet told, this time or at an earlier login. A journal
// file without such records costs one small read. False when the recovery
// failed (nothing changed): `cause` then tells why in words, or is empty.
struct LeftOvers {
    int entries = 0;
    bool notes = false;
    bool immunisations = false;
};
bool recoverPending(const mSession &s, const QString &text, LeftOvers &out, QString *cause = nullptr,
                    const Cipher &cipher = {});
// The person was told of the entries recoverPending made: their records go.
void pendingTold(const mSession &s);

// The first key from `start` on (0 counts as 1; past 2147483647 comes
// -2147483648) under which no entry, immunisation record or note of any
// account is filed, on the connected journal database with the notes file
// `notesFile` attached for the while, each table's pages checked first where
// the file is not as the store left it; false when a file or a table can't be
// read or no key is free (db tells why). A key of `held` (where the new entry's
// own note or immunisation record is filed) that no entry has is free for it.
bool freeKey(mDatabase &db, const QString &notesFile, qint32 start, qint32 &key, const QSet<qint32> &held = {});

// ---- deleting -------------------------------------------------------------------
// NoRow: the entry's row is not in the file, which its pages' check finds sound.
enum class DeleteFailure { None, NotesClosed, NoRow, Failed };
// Deletes, in one transaction on the connected journal database with the
// notes file attached for the while, the account's note and immunisation
// record filed under `key`, and with `entry` the entry itself: what is filed
// under it only when its row was deleted. Nothing is deleted when the notes
// file can't be opened, a step fails, or the entry's row is not given back
// (its table's pages are then checked: damage there is told as any, else NoRow).
// The notes file's pages are checked before its notes go; an immunisation
// record not given back is no record only when its table's pages are sound
// (damage there is told as any, and nothing is deleted).
bool removeEntry(mDatabase &db, const mSession &s, qint32 key, bool entry, DeleteFailure &why);

// ---- the immunisation record filed under an entry --------------------------------
bool hasImmunisation(const mSession &s, qint32 key);
// Deletes it only when the account has exactly one under the key.
void removeImmunisation(const mSession &s, qint32 key);

// ---- merging an import ----------------------------------------------------------
// How many of `entries` `merge` would store without a category (none this
// account has, by key or by name, as merge files them), and the names of those
// categories where the file or this journal file knows them, each once, in
// file order. Nothing is written. False with `why` (and `cause` as merge
// gives it) when the categories can't be read.
bool uncategorized(const mSession &s, const QList<mImported::Entry> &entries, int &count, QStringList &names,
                   QString &why, QString *cause = nullptr);
// Writes every entry under a free key (probed upward from its file id) and the
// note `noteOf` gives for it under a free note key, in ONE transaction over the
// journal and notes files: all or nothing. An entry keeps its category where it
// can be known: a built-in or own key (of the same name, where the file names
// it), else the account's own or a built-in category of the name the file gives
// or that the key has in this journal file (another account's). The rest are
// stored with category 0 and counted in `withoutCategory` (read it after
// true). False with `why`
// (what failed) when anything was refused; then nothing was written, and
// `cause` (when given) is the disk's or the file's part in a failed write in
// words (mDatabase::cause), or empty.
bool merge(const mSession &s, const QList<mImported::Entry> &entries,
           const std::function<const mImported::Note *(qint32)> &noteOf, QString &why, int &withoutCategory,
           const Cipher &cipher = {}, QString *cause = nullptr);

} // namespace mJournal
