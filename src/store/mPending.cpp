/*
 * Keeps an account's records in the table `pend` of the journal file, reached under the schema
 * name the caller gives. Both filing functions go through `filed`, which makes the table if
 * needed, then updates the record `entry` names or inserts one and puts its id in `entry`; handing
 * the same variable on gathers a note and an immunisation in one row. `end` deletes that row. No
 * transaction is started or committed here, so after a rollback `entry` may name a row that was
 * never kept.
 */
#include "store/mPending.h"

#include "store/mDatabase.h"
#include "store/mSchema.h"

#include <QSqlQuery>

namespace mPending {

const QString kCreate = QStringLiteral("create table pend (id integer primary key not null, ownr integer, note integer, "
                                       "nkey integer, immu integer, main integer, dadd date, vers string)");

namespace {
// The create statement made in the file of `schema`, kept when the table is there.
QString createIn(const QString &schema)
{
    // kCreate must begin with exactly this text, since its length is what gets cut off: under
    // `jrnl` the result starts `create table if not exists jrnl.pend (id`.
    static const QString head = QStringLiteral("create table ");
    return QStringLiteral("create table if not exists ") + schema + QLatin1Char('.') + kCreate.mid(head.size());
}

// Writes `columns` = `values` into the account's record `entry`, or into a new
// one when there is none (`entry` 0, or a record the file no longer holds).
bool filed(mDatabase &db, const QString &journal, qint32 owner, qint64 &entry, const QString &set,
           const QVariantList &values, const QStringList &columns)
{
    db.exec(createIn(journal));
    if (db.error()) return false;
    if (entry != 0) {
        QVariantList bound = values;
        // The id and owner go last, after the values for `set`, to match the order of the question
        // marks.
        bound << entry << owner;
        const int changed = db.exec(QStringLiteral("update %1.pend set %2 where id=? and ownr=? and main=0")
                                        .arg(journal, set),
                                    bound)
                                .numRowsAffected();
        if (db.error()) return false;
        // No row changes when the record is gone, belongs to another account or has a `main` other
        // than 0; a new record is then made.
        if (changed == 1) return true;
    }
    QStringList names{QStringLiteral("ownr"), QStringLiteral("note"), QStringLiteral("nkey"), QStringLiteral("immu"),
                      QStringLiteral("main"), QStringLiteral("dadd"), QStringLiteral("vers")};
    QVariantList row{owner, 0, 0, 0, 0, mDatabase::today(), mDatabase::text(mSchema::kListVersion)};
    // Each column must be one of `names`, or indexOf gives -1 and the write falls outside the row.
    // Filing entry key 7 with note key 31 gives owner, 7, 31, 0, 0, today, version.
    for (qsizetype i = 0; i < columns.size(); ++i) row[names.indexOf(columns[i])] = values[i];
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    const mDatabase::Query q = db.exec(QStringLiteral("insert into %1.pend (%2) values (%3)")
                                    .arg(journal, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                row);
    if (db.error()) return false;
    const qint64 made = q.lastInsertId().toLongLong();
    // 0 stands for no record, so it can't be handed back as an id; `entry` changes only once the
    // insert has worked.
    if (made == 0) return false;
    entry = made;
    return true;
}
} // namespace

bool noteFiled(mDatabase &db, const QString &journal, qint32 owner, qint64 &entry, qint32 key, qint32 noteKey)
{
    return filed(db, journal, owner, entry, QStringLiteral("note=?, nkey=?"), {key, noteKey},
                 {QStringLiteral("note"), QStringLiteral("nkey")});
}

bool immunisationFiled(mDatabase &db, const QString &journal, qint32 owner, qint64 &entry, qint32 key)
{
    return filed(db, journal, owner, entry, QStringLiteral("immu=?"), {key}, {QStringLiteral("immu")});
}

bool hasTable(mDatabase &db, const QString &journal)
{
    return db.hasTable(kTable, journal) && !db.error();
}

bool end(mDatabase &db, const QString &journal, qint32 owner, qint64 entry)
{
    if (entry == 0) return true;
    // A missing table means there is nothing to delete and counts as success; only an error while
    // looking for it is a failure.
    if (!hasTable(db, journal)) return !db.error();
    db.exec(QStringLiteral("delete from %1.pend where id=? and ownr=?").arg(journal), {entry, owner});
    return !db.error();
}

} // namespace mPending
