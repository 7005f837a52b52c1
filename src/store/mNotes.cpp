#include "mNotes.h"

#include "mDatabase.h"
#include "mEncryption.h"
#include "mSchema.h"

namespace {
const QString kSelectKeys = QStringLiteral("select id from kvJL where main=? and ownr=?");
const QString kSelectNote = QStringLiteral("select id, desc, hide, dadd, dmod from kvJL where main=? and ownr=?");
const QString kSelectHide = QStringLiteral("select hide from kvJL where id=? and main=? and ownr=?");
const QString kUpdateNote = QStringLiteral("update kvJL set desc=?, dmod=? where id=? and main=? and ownr=?");
const QString kDeleteNote = QStringLiteral("delete from kvJL where id=? and main=? and ownr=?");
const QString kMoveNotes = QStringLiteral("update kvJL set main=? where main=? and ownr=?");

// The stored form of a text: enciphered under the key when `hide`.
bool storedText(const mSession &s, bool hide, QString &text)
{
    if (!hide) return true;
    bool ok = false;
    text = mEncryption::convert(s.key, text, true, &ok);
    return ok;
}
} // namespace

namespace mNotes {

bool keys(const mSession &s, qint32 entry, QList<qint32> &ids, QString *cause)
{
    ids.clear();
    QList<QVariantList> rows;
    if (!mDatabase::rowsOf(s.files.notes, kSelectKeys, {entry, s.id}, rows, cause)) return false;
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
    if (!mDatabase::rowsOf(s.files.notes, kSelectNote, {entry, s.id}, rows, cause)) return Result::Failed;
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

Result add(const mSession &s, qint32 id, qint32 entry, const QString &text, const QString &dadd, QString *cause)
{
    if (cause) cause->clear();
    if (id == 0) return Result::Failed;
    QString stored = text;
    if (!storedText(s, s.encrypt, stored)) return Result::CipherFailed;
    mDatabase db(s.files.notes);
    const bool done =
        db.connect()
        && db.insert(mSchema::kNote, {"id", "desc", "ownr", "main", "hide", "dadd", "vers"},
                     {id, stored, s.id, entry, s.encrypt ? 1 : 0, dadd, mDatabase::text(mSchema::kRowVersion)});
    if (!done && cause) *cause = db.cause();
    return done ? Result::Done : Result::Failed;
}

Result update(const mSession &s, qint32 id, qint32 entry, const QString &text, const QString &dmod, QString *cause)
{
    if (cause) cause->clear();
    mDatabase db(s.files.notes);
    if (!db.connect()) return Result::Failed;
    const QList<QVariantList> rows = db.rows(kSelectHide, {id, entry, s.id});
    if (db.error() || rows.size() != 1) return Result::Failed;
    QString stored = text;
    if (!storedText(s, mDatabase::toBool(rows.first().value(0)), stored)) return Result::CipherFailed;
    QSqlQuery q = db.exec(kUpdateNote, {stored, dmod, id, entry, s.id});
    if (db.error() && cause) *cause = db.cause();
    return !db.error() && q.numRowsAffected() == 1 ? Result::Done : Result::Failed;
}

Result removeSingle(const mSession &s, qint32 entry, QString *cause)
{
    if (cause) cause->clear();
    mDatabase db(s.files.notes);
    const auto remove = [&] {
        if (!db.connect()) return Result::Failed;
        mTransaction t(db);
        // The notes are picked by their entry: one that damage hides would be taken for none, and the one
        // shown deleted as if it were the entry's only note. The file's pages are checked first.
        if (!t.started() || !db.checkBeforeDecide()) return Result::Failed;
        const QList<QVariantList> rows = db.rows(kSelectKeys, {entry, s.id});
        if (db.error()) return Result::Failed;
        if (rows.size() != 1) return Result::None;
        db.exec(kDeleteNote, {mDatabase::toInt(rows.first().value(0)), entry, s.id});
        return !db.error() && t.commit() ? Result::Done : Result::Failed;
    };
    const Result result = remove();
    if (result == Result::Failed && cause) *cause = db.cause();
    return result;
}

bool move(const mSession &s, qint32 from, qint32 to, QString *cause)
{
    if (cause) cause->clear();
    mDatabase db(s.files.notes);
    bool moved = false;
    if (db.connect()) {
        mTransaction t(db);
        // Every note of the entry moves: one that damage hides would stay behind under the old key.
        if (t.started() && db.checkBeforeDecide()) {
            db.exec(kMoveNotes, {to, from, s.id});
            moved = !db.error() && t.commit();
        }
    }
    if (!moved && cause) *cause = db.cause();
    return moved;
}

} // namespace mNotes
