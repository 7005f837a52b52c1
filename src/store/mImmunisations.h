#pragma once
// The immunisation record filed under a journal entry: the row of `immu` in
// the journal file whose id is the entry's key, owned by the account. It holds
// the vaccine's key in the vaccine list (`immu`), its name as shown (`name`)
// and the day it was received (`dimm`, an ISO date).
#include "mSession.h"

#include <QDate>
#include <QString>

namespace mImmunisations {

struct Record {
    qint32 vaccine = 0;
    QString name;
    QDate received; // invalid when none is stored or the stored text is no date
};

// The account's record under the entry `key`; false unless exactly one is
// stored and it can be read. `failed` (when given) tells a file that can't be
// read from a record that is not there, and `cause` then why, in words where it is known.
bool read(const mSession &s, qint32 key, Record &out, bool *failed = nullptr, QString *cause = nullptr);
// Stores a new record under the entry `key`, dated today; false when the
// database refused (nothing stored), with `cause` (when given) the disk's or
// the file's part in words (mDatabase::cause), or empty. With `pending` (a new
// entry not yet saved, store/mPending.h; 0 before its first record), the entry
// is recorded in the same transaction, and `pending` is then its record.
bool insert(const mSession &s, qint32 key, const Record &r, QString *cause = nullptr, qint64 *pending = nullptr);
// Writes the account's record under `key`; false unless exactly one row changed
// (`cause` as for insert).
bool update(const mSession &s, qint32 key, const Record &r, QString *cause = nullptr);

} // namespace mImmunisations
