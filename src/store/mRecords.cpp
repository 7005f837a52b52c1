/*
 * Reads, counts, inserts and updates rows of whatever table the caller names. Names are checked
 * with isPlainName before they go into a statement, since SQL can bind values but not names. The
 * two writing functions each open their own transaction and commit as the last step, so a failure
 * on the way returns false without a commit.
 */
#include "mRecords.h"

#include "mDatabase.h"
#include "mRecordKey.h"

#include <QRegularExpression>
#include <algorithm>
#include <QSqlQuery>

namespace {
// Both the key and the owner must match, so a key that belongs to another owner is treated as no
// row.
const QString kSelectRow = QStringLiteral("select * from %TBL% where id=? and ownr=?");
const QString kCountRows = QStringLiteral("select count(*) from %TBL% where id=? and ownr=?");
const QString kUpdateRow = QStringLiteral("update %TBL% set %SET% where id=? and ownr=?");
const QString kKeyed = QStringLiteral("select id, %REC% from %TBL%");

QString withTable(const QString &sql, const QString &table)
{
    return mRecordKey::fill(sql, QStringLiteral("%TBL%"), table);
}
} // namespace

namespace mRecords {

bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

bool readRow(mDatabase &db, const QString &table, qint32 key, qint32 owner, QSqlRecord &row)
{
    if (!isPlainName(table)) return false;
    mDatabase::Query q = db.exec(withTable(kSelectRow, table), {key, owner});
    if (db.error() || !q.next()) return false;
    // Copied before the query moves on to look for a second match; `row` is set only after that,
    // so it stays untouched when there are two.
    const QSqlRecord found = q.record();
    if (q.next()) return false; // more than one row matches
    row = found;
    return true;
}

bool hasRow(mDatabase &db, const QString &table, qint32 key, qint32 owner, bool &found)
{
    if (!isPlainName(table)) return false;
    const QList<QVariantList> rows = db.rows(withTable(kCountRows, table), {key, owner});
    if (db.error() || rows.size() != 1 || rows.first().isEmpty()) return false;
    // A count gives one row even when nothing matches, so 0 here means no such record, while a
    // failed read has already returned false.
    found = mDatabase::toInt(rows.first().first()) > 0;
    return true;
}

bool insertRow(mDatabase &db, const QString &table, const QStringList &columns, const QVariantList &values)
{
    if (!isPlainName(table) || !std::all_of(columns.begin(), columns.end(), isPlainName)) return false;
    mTransaction t(db);
    return t.started() && db.insert(table, columns, values) && t.commit();
}

bool updateRow(mDatabase &db, const QString &table, qint32 key, qint32 owner, const QSqlRecord &stored,
               const QSqlRecord &edited)
{
    if (!isPlainName(table)) return false;
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < edited.count(); ++i) {
        const QString column = edited.fieldName(i);
        const int at = stored.indexOf(column);
        if (at < 0 || !isPlainName(column)) continue;
        const QVariant v = edited.value(i);
        // The null test is separate because QVariant can compare a null text and an empty one as
        // equal, and that change would be lost.
        if (v == stored.value(at) && v.isNull() == stored.value(at).isNull()) continue;
        sets << column + QStringLiteral("=?");
        values << v;
    }
    if (sets.isEmpty()) return true;
    // Bound last because the where clause follows the set list: for two changed columns the order
    // is first value, second value, key, owner.
    values << key << owner;
    mTransaction t(db);
    if (!t.started()) return false;
    {
        // The query lives only within this block, so it is gone before the commit.
        const QString sql =
            mRecordKey::fill(withTable(kUpdateRow, table), QStringLiteral("%SET%"), sets.join(QLatin1Char(',')));
        mDatabase::Query q = db.exec(sql, values);
        if (db.error()) return false;
    }
    return t.commit();
}

bool keyedTexts(mDatabase &db, const QString &table, const QString &column, QList<Keyed> &out)
{
    if (!isPlainName(table) || !isPlainName(column)) return false;
    const QList<QVariantList> rows =
        db.rows(withTable(mRecordKey::fill(kKeyed, QStringLiteral("%REC%"), column), table));
    if (db.error()) return false;
    // Emptied only once the read has succeeded, so a failure leaves the caller's list as it was.
    out.clear();
    for (const QVariantList &r : rows) out.append({mDatabase::toInt(r.value(0)), mDatabase::toText(r.value(1))});
    return true;
}

} // namespace mRecords
