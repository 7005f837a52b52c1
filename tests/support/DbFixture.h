#pragma once
// Helpers for the database tests: files built from SQL scripts in tests/data,
// and plain reads of a file's rows.
#include "store/mDatabase.h"
#include "store/mFolderLock.h"
#include "store/mText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace dbfix {

// Runs the statements of a script (separated by ";" at a line end) on a new file.
inline void build(const QString &file, const QString &script)
{
    QFile::remove(file);
    QDir().mkpath(QFileInfo(file).absolutePath());
    mDatabase db(file);
    QVERIFY2(db.create(), qPrintable(file));
    for (QString st : script.split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
        QStringList lines;
        for (const QString &l : st.split(QLatin1Char('\n')))
            if (!l.trimmed().startsWith(QLatin1String("--"))) lines << l;
        st = lines.join(QLatin1Char('\n')).trimmed();
        if (st.isEmpty()) continue;
        db.exec(st);
        QVERIFY2(!db.error(), qPrintable(st + QStringLiteral(": ") + db.errorText()));
    }
}

#ifdef HALVORN_TEST_DATA // the store's own tests have no fixture folder
inline QString fixture(const QString &name)
{
    QFile f(QStringLiteral(HALVORN_TEST_DATA) + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(f.readAll());
}
#endif

// Runs one statement on an existing file; the test fails when it does not run.
inline void exec(const QString &file, const QString &sql, const QVariantList &values = {})
{
    mDatabase db(file);
    QVERIFY(db.connect());
    db.exec(sql, values);
    QVERIFY2(!db.error(), qPrintable(db.errorText()));
}

// Every row of a query, each as a list of texts (values of any storage class).
inline QList<QStringList> texts(const QString &file, const QString &sql, const QVariantList &values = {})
{
    mDatabase db(file);
    QList<QStringList> out;
    if (!db.connect()) return out;
    for (const QVariantList &r : db.rows(sql, values)) {
        QStringList row;
        for (const QVariant &v : r) row << (v.isNull() ? QStringLiteral("<null>") : mDatabase::toText(v));
        out << row;
    }
    return out;
}

// The rows of one statement as the QSQLITE driver itself gives them, on a bare connection of its own (values
// bound by the driver, as given): what the store's own reads and writes are held against. `ok` tells whether it ran.
inline QList<QVariantList> driverRows(const QString &file, const QString &sql, const QVariantList &values = {},
                                      bool *ok = nullptr)
{
    static int serial = 0;
    const QString name = QStringLiteral("dbfix-driver-%1").arg(++serial);
    QList<QVariantList> out;
    bool ran = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (q.prepare(sql)) {
                for (const QVariant &v : values) q.addBindValue(mText::bindable(v));
                ran = q.exec();
                while (ran && q.next()) {
                    QVariantList row;
                    for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
                    out << row;
                }
                ran = ran && !q.lastError().isValid();
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (ok) *ok = ran;
    return out;
}

// The first bytes of the page halfway through a file overwritten, as a failing
// disk leaves it: the page is no longer one the engine can read, while the
// header, the schema and both ends of a large table stay sound.
inline void damageMiddlePage(const QString &file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.size() >= 3 * 4096);
    QVERIFY(f.seek((f.size() / 4096 / 2) * 4096));
    QCOMPARE(f.write(QByteArray(16, char(0xA5))), qint64(16));
}

// A notes file damaged amid its notes: 1,500 notes of `owner` added (keys
// 1000 on), then the middle page damaged; `sound` gets the bytes before the
// damage, to put back afterwards.
inline void damageNotes(const QString &notes, qint32 owner, QByteArray &sound)
{
    {
        mDatabase db(notes);
        QVERIFY(db.connect() && db.transaction());
        for (int i = 0; i < 1500; ++i)
            QVERIFY(db.insert("kvJL", {"id", "ownr", "main", "desc", "hide"},
                              {1000 + i, owner, 1000 + i, QString(40, QChar('a' + i % 26)), 0}));
        QVERIFY(db.commit());
    }
    QFile f(notes);
    QVERIFY(f.open(QIODevice::ReadOnly));
    sound = f.readAll();
    f.close();
    damageMiddlePage(notes);
}

// A lock file left at `path` by a copy of the program that was killed holding it.
inline void lockLeftByKilledCopy(const QString &path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        mFolderLock lock(path);
        if (lock.take() == mFolderLock::Taken::Yes) lock.claim();
        ::raise(SIGKILL);
    }
    ::waitpid(pid, nullptr, 0);
    QVERIFY(QFileInfo::exists(path));
}

// A second copy of the program, running: a child process that holds the lock
// at `path` until this object goes (then it is killed).
class LockHolder {
public:
    explicit LockHolder(const QString &path)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            mFolderLock lock(path);
            const char held = lock.take() == mFolderLock::Taken::Yes && lock.claim() ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        m_holds = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    bool holds() const { return m_holds; }

private:
    pid_t m_pid = -1;
    bool m_holds = false;
};

// A journal file damaged in the middle of its entries, as a failing disk
// leaves it: 1,000 entries of `owner` (keys 100 to 1099, 200 characters each)
// added, then bytes in a page halfway through the file overwritten. A read of
// every entry stops there, after some rows.
inline void damageMidTable(const QString &journal, qint32 owner)
{
    {
        mDatabase db(journal);
        QVERIFY(db.connect() && db.transaction());
        for (int i = 100; i < 1100; ++i)
            QVERIFY(db.insert(QStringLiteral("main"), {"id", "ownr", "desc", "sdat", "hide", "vers"},
                              {i, owner, QString(200, QChar('a' + i % 26)), "2024-01-01", 0, "1.2"}));
        QVERIFY(db.commit());
    }
    damageMiddlePage(journal);
}

inline void wipeFolder(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

} // namespace dbfix
