#pragma once
// The notes of journal entries: rows of `kvJL` in the notes file, each filed
// under an entry's key (`main`) and the account (`ownr`). An entry shows one
// note; two notes of one entry are shown as none and never deleted. A note's
// text is enciphered under the session key when the account enciphers
// (`hide` 1); each row is read as its own flag says it is stored.
#include "mSession.h"

#include <QList>
#include <QString>

class mDatabase;

namespace mNotes {

// What a write or read came to. CipherFailed: the text could not be enciphered
// or deciphered (nothing written, nothing shown); Failed: the file can't be
// opened, the row is not there, or the database refused.
enum class Result { Done, None, CipherFailed, Failed };

struct Note {
    qint32 id = 0;
    QString text; // deciphered
    QString dadd, dmod;
};

// The keys of the account's notes of an entry; false when the file can't be
// read whole (`cause`, when given, then tells why in words where it is known).
// The reads that decide (keys, has, read) check the file's pages first when it
// changed since it last passed a check; the writes (add, update, removeSingle,
// move) always, in their transaction: a note that damage hides is never taken
// for none, and never written over.
bool keys(const mSession &s, qint32 entry, QList<qint32> &ids, QString *cause = nullptr);
// Whether the account has a note of the entry (read failures answer false).
bool has(const mSession &s, qint32 entry);

// The account's one note of the entry: Done with `out` filled, None when there
// is no single note, Failed when the file can't be read, CipherFailed when its
// text can't be deciphered. After Failed, `cause` (when given) tells why, as keys.
Result read(const mSession &s, qint32 entry, Note &out, QString *cause = nullptr);
// Stores a new note under `id` (a free key) for the entry, dated `dadd`,
// enciphered when the account enciphers. After Failed, `cause` (when given)
// is the disk's or the file's part in words (mDatabase::cause), or empty.
// With `pending` (a new entry not yet saved, store/mPending.h; 0 before its
// first record), the entry is recorded in the journal file in the note's own
// transaction, and `pending` is then its record.
Result add(const mSession &s, qint32 id, qint32 entry, const QString &text, const QString &dadd,
           QString *cause = nullptr, qint64 *pending = nullptr);
// Rewrites the text of note `id` of the entry and dates it `dmod`, in the form
// the stored row has; Failed unless exactly that row changed (`cause` as for add).
Result update(const mSession &s, qint32 id, qint32 entry, const QString &text, const QString &dmod,
              QString *cause = nullptr);
// Deletes the account's note of the entry, only when it has exactly one:
// Done, None (no single note: nothing deleted) or Failed (nothing deleted;
// `cause`, when given, tells why in words, as for add). The file's pages are
// checked first, in the delete's transaction: a note that damage hides is
// never taken for none.
Result removeSingle(const mSession &s, qint32 entry, QString *cause = nullptr);
// Files the account's notes of entry `from` under entry `to`, after a check of
// the file's pages in the same transaction; false when nothing was moved
// (`cause` as for add).
bool move(const mSession &s, qint32 from, qint32 to, QString *cause = nullptr);
// The same move as one step of a change over several files: on a connection
// in a transaction, the notes file being its `schema` ("main" when it is the
// connection's own file, else the name it is attached under). False when the
// pages' check or the move failed; `db` tells why.
bool moveIn(mDatabase &db, const QString &schema, qint32 owner, qint32 from, qint32 to);

} // namespace mNotes
