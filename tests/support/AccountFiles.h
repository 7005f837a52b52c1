#pragma once
// A data folder's four files for the store's account tests (no application
// object): the tables made, accounts added with rows in every table they own,
// and the rows an account has, counted per table. Usable by the store's own
// tests (it needs nothing but the store library).
#include "DbFixture.h"

#include "store/mAccount.h"
#include "store/mSchema.h"

#include <QCryptographicHash>
#include <QFile>

namespace accountfiles {

inline QByteArray md5(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }

// The four files in `folder`, made afresh with their tables; the notes file
// only when `withNotes`.
inline mAccount::Files make(const QString &folder, bool withNotes = true)
{
    using namespace mSchema;
    const mAccount::Files files{folder + QLatin1Char('/') + kJournalFile, folder + QLatin1Char('/') + kNotesFile,
                                folder + QLatin1Char('/') + kBioFile, folder + QLatin1Char('/') + kUsersFile};
    const QList<std::pair<QString, QStringList>> made{{files.journal, {kCreateMain, kCreateImmu}},
                                                      {files.notes, {kCreateNote}},
                                                      {files.bio, {kCreateGnrl, kCreateMedi, kCreateRefr}},
                                                      {files.users, {kCreateLogn}}};
    for (const auto &[file, statements] : made) {
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-journal"));
        if (file == files.notes && !withNotes) continue;
        mDatabase db(file);
        if (!db.create()) qFatal("can't make %s", qPrintable(file));
        for (const QString &st : statements)
            if (!createTable(db, st)) qFatal("can't make a table in %s", qPrintable(file));
        if (file == files.journal && !createCategories(db)) qFatal("can't make the categories");
    }
    return files;
}

// An account row (login name `user`, password digest `pwd`, the security
// question and answer digest given) and, with `rows`, `rows` entries and notes
// and one row in every other table it owns.
inline void add(const mAccount::Files &f, qint32 id, const QString &user, const QByteArray &pwd, int rows = 1,
                const QString &question = QString(), const QByteArray &answer = QByteArray())
{
    dbfix::exec(f.users, "insert into logn (id, pnom, snom, user, hide, pwd, sask, sans) values (?,?,?,?,0,?,?,?)",
                {id, "Ann", "Lee", mDatabase::text(user), pwd, question, answer});
    if (rows <= 0) return;
    mDatabase j(f.journal);
    QVERIFY(j.connect() && j.transaction());
    for (int i = 0; i < rows; ++i)
        QVERIFY(j.insert("main", {"id", "ownr", "desc"}, {id * 100000 + i, id, QStringLiteral("entry %1").arg(i)}));
    QVERIFY(j.insert("immu", {"id", "ownr", "name"}, {id, id, "flu"}));
    QVERIFY(j.insert("clas", {"id", "ownr", "name"}, {1000 + id, id, "own"}));
    QVERIFY(j.commit());
    j.close();
    if (QFile::exists(f.notes)) {
        mDatabase n(f.notes);
        QVERIFY(n.connect() && n.transaction());
        for (int i = 0; i < rows; ++i)
            QVERIFY(n.insert("kvJL", {"id", "ownr", "main", "desc"}, {id * 100000 + i, id, id * 100000 + i, "note"}));
        QVERIFY(n.commit());
    }
    for (const QString table : {"gnrl", "medi", "refr"})
        dbfix::exec(f.bio, QStringLiteral("insert into %1 (id) values (?)").arg(table), {id});
}

// The rows account `id` has: "logn bio notes entries immunisations categories"
// ("-" for a file that does not exist).
inline QString counts(const mAccount::Files &f, qint32 id)
{
    auto count = [id](const QString &file, const QString &sql) {
        if (!QFile::exists(file)) return QStringLiteral("-");
        const QList<QStringList> r = dbfix::texts(file, sql, QVariantList(sql.count('?'), id));
        return r.isEmpty() ? QStringLiteral("?") : r.first().value(0);
    };
    return QStringList{count(f.users, "select count(*) from logn where id=?"),
                       count(f.bio,
                             "select (select count(*) from gnrl where id=?)+(select count(*) from medi where id=?)"
                             "+(select count(*) from refr where id=?)"),
                       count(f.notes, "select count(*) from kvJL where ownr=?"),
                       count(f.journal, "select count(*) from main where ownr=?"),
                       count(f.journal, "select count(*) from immu where ownr=?"),
                       count(f.journal, "select count(*) from clas where ownr=?")}
        .join(QLatin1Char(' '));
}

} // namespace accountfiles
