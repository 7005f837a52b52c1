#include "mNotes.h"

#include "mDatabase.h"
#include "mEncryption.h"
#include "mPending.h"
#include "mSchema.h"

#include <optional>

namespace {
const QString kSelectKeys = QStringLiteral("select id from kvJL where main=? and ownr=?");
const QString kSelectNote = QStringLiteral("select id, desc, hide, dadd, dmod from kvJL where main=? and ownr=?");
const QString kSelectHide = QStringLiteral("select hide from kvJL where id=? and main=? and ownr=?");
const QString kUpdateNote = QStringLiteral("update kvJL set desc=?, dmod=? where id=? and main=? and ownr=?");
const QString kDeleteNote = QStringLiteral("delete from kvJL where id=? and main=? and ownr=?");
const QString kMoveNotes = QStringLiteral("update %1.kvJL set main=? where main=? and ownr=?");

// The stored form of a text: enciphered under the key when `hide`.
bool storedText(const mSession &s, bool hide, QString &text)
{
    if (!hide) return true;
    bool ok = false;
    text = mEncryption::convert(s.key, text, true, &ok);
    return ok;
}
// The rows of a read that decides (no note, one, or two shown as none): a note that damage hides passes a
// plain read, so the file's pages are checked first, whenever it changed since it last passed a check (the
// start's check included). False when the file can't be read whole; `cause` (when given) then tells why.
bool decidingRows(const mSession &s, const QString &sql, const QVariantList &values, QList<QVariantList> &rows,
                  QString *cause)
{
    return mDatabase::rowsOf(s.files.notes, sql, values, rows, cause, true);
}

// A write that rests on what the file holds (a free key, the row to rewrite), in a transaction after a check
// of the file's pages: a note that damage hides is never written over. `write` answers the outcome.
// With `journal`, the journal file is attached under that schema for the while: the write and what it records
// there commit together.
template <typename Write>
mNotes::Result checkedWrite(const mSession &s, QString *cause, Write write, const QString &journal = {})
{
    if (cause) cause->clear();
    mDatabase db(s.files.notes);
    mNotes::Result result = mNotes::Result::Failed;
    std::optional<mDatabase::Attached> attached;
    if (db.connect() && !journal.isEmpty()) attached.emplace(db, s.files.journal, journal);
    if (db.isOpen() && (!attached || attached->ok())) {
        mTransaction t(db);
        if (t.started() && db.checkBeforeDecide()) {
            result = write(db);
            if (result == mNotes::Result::Done && !t.commit()) result = mNotes::Result::Failed;
        }
    }
    if (result == mNotes::Result::Failed && cause) *cause = db.cause();
    return result;
}
const QString kJournalSchema = QStringLiteral("jrnl");
} // namespace

namespace mNotes {

bool keys(const mSession &s, qint32 entry, QList<qint32> &ids, QString *cause)
{
    ids.clear();
    QList<QVariantList> rows;
    if (!decidingRows(s, kSelectKeys, {entry, s.id}, rows, cause)) return false;
    for (const QVariantList &r : rows) ids << mDatabase::toInt(r.value(0));
    return true;
}

bool has(const mSession &s, qint32 entry)
{
    QList<qint32> ids;
    return keys(s, entry, ids) && !ids.isEmpty();
}

Result read(const mSession &s, qint32 entry, Note &out, QString *cause)
{
    QList<QVariantList> rows;
    if (!decidingRows(s, kSelectNote, {entry, s.id}, rows, cause)) return Result::Failed;
    if (rows.size() != 1) return Result::None;
    const QVariantList &row = rows.first();
    QString text = mDatabase::toText(row[1]);
    if (mDatabase::toBool(row[2])) {
        bool ok = false;
        text = mEncryption::convert(s.key, text, false, &ok);
        if (!ok) return Result::CipherFailed;
    }
    out.id = mDatabase::toInt(row[0]);
    out.text = text;
    out.dadd = mDatabase::toText(row[3]);
    out.dmod = mDatabase::toText(row[4]);
    return Result::Done;
}

Result add(const mSession &s, qint32 id, qint32 entry, const QString &text, const QString &dadd, QString *cause,
           qint64 *pending)
{
    if (cause) cause->clear();
    if (id == 0) return Result::Failed;
    QString stored = text;
    if (!storedText(s, s.encrypt, stored)) return Result::CipherFailed;
    qint64 recorded = pending ? *pending : 0;
    const Result result = checkedWrite(
        s, cause,
        [&](mDatabase &db) {
            if (!db.insert(mSchema::kNote, {"id", "desc", "ownr", "main", "hide", "dadd", "vers"},
                           {id, stored, s.id, entry, s.encrypt ? 1 : 0, dadd, mDatabase::text(mSchema::kRowVersion)}))
                return Result::Failed;
            // A note of a new entry not yet saved: the entry is recorded with it.
            return !pending || mPending::noteFiled(db, kJournalSchema, s.id, recorded, entry, id) ? Result::Done
                                                                                                   : Result::Failed;
        },
        pending ? kJournalSchema : QString());
    if (result == Result::Done && pending) *pending = recorded;
    return result;
}

Result update(const mSession &s, qint32 id, qint32 entry, const QString &text, const QString &dmod, QString *cause)
{
    return checkedWrite(s, cause, [&](mDatabase &db) {
        const QList<QVariantList> rows = db.rows(kSelectHide, {id, entry, s.id});
        if (db.error() || rows.size() != 1) return Result::Failed;
        QString stored = text;
        if (!storedText(s, mDatabase::toBool(rows.first().value(0)), stored)) return Result::CipherFailed;
        mDatabase::Query q = db.exec(kUpdateNote, {stored, dmod, id, entry, s.id});
        return !db.error() && q.numRowsAffected() == 1 ? Result::Done : Result::Failed;
    });
}

Result removeSingle(const mSession &s, qint32 entry, QString *cause)
{
    // The notes are picked by their entry: one that damage hides would be taken for none, and the one shown
    // deleted as if it were the entry's only note.
    return checkedWrite(s, cause, [&](mDatabase &db) {
        const QList<QVariantList> rows = db.rows(kSelectKeys, {entry, s.id});
        if (db.error()) return Result::Failed;
        if (rows.size() != 1) return Result::None;
        db.exec(kDeleteNote, {mDatabase::toInt(rows.first().value(0)), entry, s.id});
        return db.error() ? Result::Failed : Result::Done;
    });
}

bool move(const mSession &s, qint32 from, qint32 to, QString *cause)
{
    if (cause) cause->clear();
    mDatabase db(s.files.notes);
    bool moved = false;
    if (db.connect()) {
        mTransaction t(db);
        moved = t.started() && moveIn(db, QStringLiteral("main"), s.id, from, to) && t.commit();
    }
    if (!moved && cause) *cause = db.cause();
    return moved;
}

bool moveIn(mDatabase &db, const QString &schema, qint32 owner, qint32 from, qint32 to)
{
    // Every note of the entry moves: one that damage hides would stay behind under the old key.
    if (!db.checkBeforeDecide(schema)) return false;
    db.exec(kMoveNotes.arg(schema), {to, from, owner});
    return !db.error();
}

} // namespace mNotes
