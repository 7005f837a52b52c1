#pragma once
// Categories of journal entries: rows of `clas` in the journal file. Owner 0
// holds the shared built-in categories; every other row is an account's own.
// An account reads, renames and deletes only its own; deleting one moves its
// entries to category 0 (no category) in the same transaction. Every function
// works on a connected journal database and leaves it connected.
#include "mImported.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class mDatabase;

namespace mCategories {

struct Category {
    qint32 id = 0;
    QString name;
};

// A category that damage hides is never taken for one that isn't there:
// every read and change of the categories checks the pages of `clas` (and its
// indexes) first. False when they are damaged (the file marked, db.cause()
// naming it) or the check could not run.
bool check(mDatabase &db);
// What a person is told when the categories could not be read, with the cause.
QString unreadText(const QString &cause);

// The categories of `owner` (0: the shared ones) in the order of their names,
// after check; false (and `out` untouched) when they can't be read whole.
bool list(mDatabase &db, qint32 owner, QList<Category> &out);

// Whether `owner` has the category `key`, after check; false with
// `readable` false when the file can't be read.
bool isOwned(mDatabase &db, qint32 key, qint32 owner, bool &readable);

// How many journal entries, of any account, are filed under the category
// `key` (what remove moves to category 0), after a check of every page of the
// file; false when it can't be told (db.error() set).
bool filedUnder(mDatabase &db, qint32 key, qint64 &count);

// Deletes the category `key` of `owner` and moves every entry filed under it
// to category 0, in one transaction, after a check of every page of the file
// inside it; true when both happened. Nothing happens for key 0, another
// account's category or a failed step (damage found included); only a
// failed step leaves db.error() set.
bool remove(mDatabase &db, qint32 key, qint32 owner);

// The columns and values of a new category row of `owner`, dated today.
void newRow(qint32 key, const QString &name, qint32 owner, QStringList &columns, QVariantList &values);

// Adds the categories of an import as `owner`'s own, each under the first
// free key from its file id upward, all in one transaction: all or nothing.
// False with the database's reason in `why` when nothing was added.
bool addImported(mDatabase &db, qint32 owner, const QList<mImported::Category> &list, QString &why);

} // namespace mCategories
