#include "mCategories.h"

#include "mDatabase.h"
#include "mRecordKey.h"
#include "mSchema.h"

#include <QSet>
#include <QSqlQuery>

namespace {
const QString kSelect = QStringLiteral("select id, name from clas where ownr=? order by name");
const QString kOwned = QStringLiteral("select id from clas where id=? and ownr=?");
const QString kDelete = QStringLiteral("delete from clas where id=? and ownr=?");
const QString kFallBack = QStringLiteral("update main set clas=0 where clas=?");
const QString kKeys = QStringLiteral("select id from clas");
const QString kInsert = QStringLiteral("insert into clas (id, ownr, name, dadd, vers) values (?, ?, ?, ?, ?)");
const QString kFiled = QStringLiteral("select count(*) from main where clas=?");
const QString kMainSchema = QStringLiteral("main"); // the journal file on its own connection
} // namespace

namespace mCategories {

bool check(mDatabase &db) { return db.checkBeforeDecide(kMainSchema, mSchema::kClas); }

QString unreadText(const QString &cause)
{
    // The journal someone else changed, taken: that is the whole of what is told (the categories are read again).
    if (mDatabase::isChangedCause(cause)) return cause;
    // A cause that names the journal file (damaged, gone, another file's copy) names it once.
    if (cause.contains(mSchema::kJournalFile)) return QStringLiteral("The categories could not be read. ") + cause;
    return mDatabase::withCause(
        QStringLiteral("The categories could not be read from the file %1.").arg(mSchema::kJournalFile), cause);
}

bool list(mDatabase &db, qint32 owner, QList<Category> &out)
{
    if (!check(db)) return false;
    const QList<QVariantList> found = db.rows(kSelect, {owner});
    if (db.error()) return false;
    out.clear();
    for (const QVariantList &r : found) out.append({mDatabase::toInt(r.value(0)), mDatabase::toText(r.value(1))});
    return true;
}

bool isOwned(mDatabase &db, qint32 key, qint32 owner, bool &readable)
{
    readable = check(db);
    if (!readable) return false;
    const QList<QVariantList> found = db.rows(kOwned, {key, owner});
    readable = !db.error();
    return readable && !found.isEmpty();
}

bool filedUnder(mDatabase &db, qint32 key, qint64 &count)
{
    // An entry that damage hides would be left out of the count: every page of the file is checked first.
    if (!db.checkBeforeDecide()) return false;
    const QList<QVariantList> found = db.rows(kFiled, {key});
    if (db.error() || found.size() != 1) return false;
    count = found.first().value(0).toLongLong();
    return true;
}

bool remove(mDatabase &db, qint32 key, qint32 owner)
{
    if (key == 0) return false;
    mTransaction t(db);
    if (!t.started()) return false;
    // The entries are picked by their category, not by a key: one that damage hides would keep the deleted
    // category's key. Every page of the file (`clas` and `main`) is checked first, inside the transaction.
    if (!db.checkBeforeDecide()) return false;
    {
        mDatabase::Query gone = db.exec(kDelete, {key, owner});
        if (db.error() || gone.numRowsAffected() != 1) return false;
    }
    db.exec(kFallBack, {key});
    return !db.error() && t.commit();
}

void newRow(qint32 key, const QString &name, qint32 owner, QStringList &columns, QVariantList &values)
{
    columns = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("ownr"), QStringLiteral("dadd"),
               QStringLiteral("vers")};
    values = {key, mDatabase::text(name), owner, mDatabase::today(), mDatabase::text(mSchema::kListVersion)};
}

bool addImported(mDatabase &db, qint32 owner, const QList<mImported::Category> &list, QString &why)
{
    QSet<qint32> used;
    mTransaction t(db);
    // A damaged page of the file is found before the keys are read and anything merged.
    bool done = t.started() && db.checkWhole() && check(db) && db.read(kKeys, {}, [&](const mDatabase::Row &row) {
        used.insert(row.toInt(0));
        return true;
    });
    const QString today = mDatabase::today();
    for (const mImported::Category &c : list) {
        if (!done) break;
        const qint32 key = mRecordKey::freeKey(used, c.id);
        if (key == 0) {
            done = false;
            break;
        }
        db.exec(kInsert, {key, owner, mDatabase::text(c.name), today, mDatabase::text(mSchema::kListVersion)});
        done = !db.error();
        used.insert(key);
    }
    if (done) done = t.commit();
    if (!done) why = db.errorText();
    return done;
}

} // namespace mCategories
