#pragma once
// The rows of a record list's table, whatever the table: one record per key
// and owner (columns `id` and `ownr`). Table and column names go into the
// statements' text, so only plain SQL names (a letter or "_", then letters,
// digits and "_") are accepted; values are always bound. Every function works
// on a connected database and leaves it connected.
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

class mDatabase;

namespace mRecords {

// True for a plain SQL name.
bool isPlainName(const QString &name);

// The one row of `key` owned by `owner`; false (and `row` untouched) unless
// exactly one matches, the table name is plain and the read succeeds.
bool readRow(mDatabase &db, const QString &table, qint32 key, qint32 owner, QSqlRecord &row);

// Whether the table holds a row of `key` owned by `owner` (`found`); false
// (and `found` untouched) when the name is not plain or the read fails.
bool hasRow(mDatabase &db, const QString &table, qint32 key, qint32 owner, bool &found);

// Inserts one row in a transaction of its own; false (nothing stored) when a
// name is not plain or the database refuses.
bool insertRow(mDatabase &db, const QString &table, const QStringList &columns, const QVariantList &values);

// Writes the values of `edited` whose columns the `stored` row has and whose
// values differ from it (a null and an empty value differ) into the row of
// `key` owned by `owner`, in a transaction of its own. True when the row now
// holds them (nothing to write included); false when the database refused.
// Columns with names that are not plain are skipped.
bool updateRow(mDatabase &db, const QString &table, qint32 key, qint32 owner, const QSqlRecord &stored,
               const QSqlRecord &edited);

// A key and the text of one column of each row of `table`, in the order the
// table gives them; false when a name is not plain or the read fails.
struct Keyed {
    qint32 key = 0;
    QString text;
};
bool keyedTexts(mDatabase &db, const QString &table, const QString &column, QList<Keyed> &out);

} // namespace mRecords
