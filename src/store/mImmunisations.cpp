/*
 * Each call works on one row of `immu` in the session's journal file, matched by entry key and
 * account together, so another account's row under the same key is neither read nor changed. Only
 * `insert` runs an explicit transaction, as it may also have to record the unsaved entry.
 */
#include "mImmunisations.h"

#include "mDatabase.h"
#include "mPending.h"
#include "mSchema.h"

#include <QSqlQuery>

namespace {
const QString kSelect = QStringLiteral("select immu, name, dimm from immu where id=? and ownr=?");
const QString kUpdate = QStringLiteral("update immu set immu=?, name=?, dimm=?, dmod=? where id=? and ownr=?");
} // namespace

namespace mImmunisations {

bool read(const mSession &s, qint32 key, Record &out, bool *failed, QString *cause)
{
    // Set before the query so that an early return reports an unreadable file; no row, or more
    // than one, returns false with `failed` cleared.
    if (failed) *failed = true;
    QList<QVariantList> rows;
    if (!mDatabase::rowsOf(s.files.journal, kSelect, {key, s.id}, rows, cause)) return false;
    if (failed) *failed = false;
    if (rows.size() != 1) return false;
    const QVariantList &row = rows.first();
    out.vaccine = mDatabase::toInt(row[0]);
    out.name = mDatabase::toText(row[1]);
    // Only the day part counts: "2024-03-05 10:30" is read as 2024-03-05.
    out.received = QDate::fromString(mDatabase::toText(row[2]).left(10), Qt::ISODate);
    return true;
}

bool insert(const mSession &s, qint32 key, const Record &r, QString *cause, qint64 *pending)
{
    mDatabase db(s.files.journal);
    // A working copy: the caller's number changes only after the commit, so a rolled-back record
    // is never handed out.
    qint64 recorded = pending ? *pending : 0;
    bool done = db.connect();
    if (done) {
        mTransaction t(db);
        done = t.started()
               && db.insert(mSchema::kImmu, {"id", "immu", "ownr", "name", "dimm", "dadd", "vers"},
                            {key, r.vaccine, s.id, mDatabase::text(r.name), r.received.toString(Qt::ISODate),
                             mDatabase::today(), mDatabase::text(mSchema::kListVersion)})
               // A record of a new entry not yet saved: the entry is recorded with it.
               && (!pending || mPending::immunisationFiled(db, QStringLiteral("main"), s.id, recorded, key))
               && t.commit();
    }
    if (cause) *cause = done ? QString() : db.cause();
    if (done && pending) *pending = recorded;
    return done;
}

bool update(const mSession &s, qint32 key, const Record &r, QString *cause)
{
    if (cause) cause->clear();
    mDatabase db(s.files.journal);
    if (!db.connect()) return false;
    mDatabase::Query q = db.exec(
        kUpdate, {r.vaccine, mDatabase::text(r.name), r.received.toString(Qt::ISODate), mDatabase::today(), key, s.id});
    if (db.error() && cause) *cause = db.cause();
    // No matching row is no database error: the answer is then false with `cause` empty.
    return !db.error() && q.numRowsAffected() == 1;
}

} // namespace mImmunisations
