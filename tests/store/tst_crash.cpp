// Crashes during writes: a process killed in the middle of a transaction (a
// child of this test, killed for real) leaves a journal that the next open
// rolls back; a password change killed part-way leaves the old password with
// the old texts; an account deletion killed part-way leaves the account whole.
// Store library only, no display.
#include "../support/RamTemp.h"
#include "../support/AccountFiles.h"
#include "../support/CrashFixture.h"
#include "../support/PageDamage.h"

#include "store/mAccount.h"
#include "store/mDataFolder.h"
#include "formats/mImportRecords.h"
#include "store/mJournal.h"
#include "store/mJournalRows.h"
#include "store/mSession.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mSchema.h"
#include "store/mText.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mSchema;

namespace {
QByteArray md5(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }

using crashfix::killAfterCommitPoint;
using crashfix::killedChild;
using crashfix::killOnFirstWriteInto;

// Runs `work` in a child killed after a second while another connection of
// this process holds `file` (`begin`: the lock taken). True when the child died
// by the kill.
template <class Work>
bool killedWhileHeld(const QString &file, const char *begin, Work work)
{
    bool killed = false;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
        other.setDatabaseName(file);
        QSqlQuery hold(other);
        if (other.open() && hold.exec(QString::fromLatin1(begin))) {
            killed = killedChild(work, 1000);
            hold.exec("rollback");
        }
        hold = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase("holder");
    return killed;
}

// Runs `work` in a child process and kills it (SIGKILL) as soon as `ready`
// answers true (checked every 10 ms, for at most 4 s). True when the child died
// by the kill after `ready` was seen.
template <class Work, class Ready>
bool killedWhen(Work work, Ready ready)
{
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    bool seen = false;
    for (int i = 0; i < 400 && !(seen = ready()); ++i) QThread::msleep(10);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seen && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Every row of every table of a database file, as text: what "unchanged" compares.
QString dump(const QString &file)
{
    mDatabase db(file);
    if (!db.connect()) return QStringLiteral("(unreadable)");
    QString out;
    for (const QString &table : db.tables()) {
        out += table + QLatin1Char(':');
        for (const QVariantList &row :
             db.rows(QStringLiteral("select * from %1 order by rowid").arg(mDatabase::quoted(table)))) {
            for (const QVariant &v : row) out += mDatabase::toText(v) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return db.error() ? QStringLiteral("(read failed)") : out;
}

qint64 count(const QString &file, const QString &sql)
{
    mDatabase db(file);
    if (!db.connect()) return -1;
    const auto r = db.rows(sql);
    return db.error() || r.isEmpty() ? -1 : r.first().value(0).toLongLong();
}
// One cell fewer in the first leaf page of a file's table (a file of one
// table): a read of the table passes over that row without an error, while
// the engine's check of the page's room finds it.
void dropCell(const QString &file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
    for (qsizetype at = pageSize; at + pageSize <= bytes.size(); at += pageSize) {
        if (quint8(bytes[at]) != 0x0D) continue; // a leaf page of a table
        const int cells = (quint8(bytes[at + 3]) << 8) | quint8(bytes[at + 4]);
        QVERIFY(cells > 1);
        bytes[at + 3] = char((cells - 1) >> 8);
        bytes[at + 4] = char((cells - 1) & 0xFF);
        QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
        return;
    }
    QFAIL("no leaf page");
}

// A page's header overwritten: any read of the page fails.
void scribblePage(const QString &file, int page)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray head = f.read(18);
    const int pageSize = (quint8(head[16]) << 8) | quint8(head[17]);
    QVERIFY(f.size() > qint64(page) * pageSize);
    QVERIFY(f.seek(qint64(page - 1) * pageSize));
    QVERIFY(f.write(QByteArray(16, char(0xA5))) == 16);
}

QByteArray dbfixRead(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestCrash : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A journal of `rows` entries and as many notes of owner 1, plain or enciphered.
    void seed(int rows, const QByteArray &key = {})
    {
        for (const QString &f : {kJournalFile, kNotesFile, kUsersFile}) {
            QFile::remove(path(f));
            QFile::remove(path(f) + QStringLiteral("-journal"));
        }
        mDatabase j(path(kJournalFile)), n(path(kNotesFile)), u(path(kUsersFile));
        QVERIFY(j.create() && n.create() && u.create());
        QVERIFY(createTable(j, kCreateMain) && createTable(n, kCreateNote) && createTable(u, kCreateLogn));
        mCipher cipher(key);
        QVERIFY(j.transaction() && n.transaction());
        for (int i = 0; i < rows; ++i) {
            QString text = QStringLiteral("Entry %1, a text long enough to fill some pages of the file").arg(i);
            if (!key.isEmpty()) QVERIFY(cipher.encrypt(text, text));
            QVERIFY(j.insert(kMain, {"id", "ownr", "desc", "hide"}, {i + 1, 1, text, key.isEmpty() ? 0 : 1}));
            QVERIFY(n.insert(kNote, {"id", "ownr", "main", "desc", "hide"},
                             {i + 1, 1, i + 1, text, key.isEmpty() ? 0 : 1}));
        }
        QVERIFY(j.commit() && n.commit());
        QVERIFY(u.insert(kLogn, {"id", "user", "pwd", "hide"}, {1, mDatabase::text("ann"), md5("old password"), 1}));
    }

private slots:
    void killedDeleteIsRolledBack()
    {
        seed(3000);
        const QString journal = path(kJournalFile);
        // A large delete, killed before its commit: with a small page cache the
        // engine has written changed pages into the file itself already.
        QVERIFY(killedChild([&] {
            mDatabase db(journal);
            if (!db.connect()) return;
            db.exec("pragma cache_size=10");
            db.transaction();
            db.exec("delete from main where id>0");
            if (!db.error()) ::raise(SIGKILL); // killed with the transaction open
        }));
        QVERIFY(QFile::exists(journal + "-journal"));

        // The probe rolls the journal back: the file is sound, and every entry is there.
        QCOMPARE(int(mDatabase::probe(journal, mDatabase::Check::Quick)), int(mDatabase::State::Ok));
        QVERIFY(!QFile::exists(journal + "-journal") || QFileInfo(journal + "-journal").size() == 0);
        QCOMPARE(int(mDatabase::probe(journal, mDatabase::Check::Full)), int(mDatabase::State::Ok));
        QCOMPARE(count(journal, "select count(*) from main"), 3000);
    }

    void damageIsFoundAndLeftAlone_data()
    {
        QTest::addColumn<int>("check");
        QTest::newRow("quick") << int(mDatabase::Check::Quick);
        QTest::newRow("full") << int(mDatabase::Check::Full);
    }
    void damageIsFoundAndLeftAlone()
    {
        QFETCH(int, check);
        seed(3000);
        const QString journal = path(kJournalFile);
        QFile f(journal);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        f.close();
        // Cut short (a copy that stopped part-way), and a page's header overwritten.
        QByteArray cut = whole.left(whole.size() / 2);
        QByteArray scribbled = whole;
        for (int i = 0; i < 16; ++i) scribbled[4096 * 2 + i] = char(0xA5);
        for (const QByteArray &bytes : {cut, scribbled}) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            f.close();
            const mDatabase::State found = mDatabase::probe(journal, mDatabase::Check(check));
            if (bytes == scribbled && check == int(mDatabase::Check::Quick)) {
                // A page inside a table is for the full check, after a crash.
                QVERIFY(found == mDatabase::State::Ok || found == mDatabase::State::Damaged);
            } else {
                QCOMPARE(int(found), int(mDatabase::State::Damaged));
            }
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
            f.close();
        }
    }

    void damageIsFoundBeforeAWholeRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reader");
        QTest::newRow("export, entries") << kJournalFile << "export";
        QTest::newRow("printout, entries") << kJournalFile << "print";
        QTest::newRow("export, notes") << kNotesFile << "export";
        QTest::newRow("printout, notes") << kNotesFile << "print";
    }
    // A damaged page that a read passes over without an error (a row dropped):
    // a whole read of a file changed since its last check checks it first, and
    // refuses it as damaged, marked, named, with no row handed out.
    void damageIsFoundBeforeAWholeRead()
    {
        QFETCH(QString, file);
        QFETCH(QString, reader);
        seed(1000);
        const QString damaged = path(file);
        mDataFolder::clearDamaged(damaged);
        const auto readAll = [&](mDatabase &db, int &rows) {
            rows = 0;
            const mJournalRows::Each each = [&](const mDatabase::Row &) {
                ++rows;
                return true;
            };
            const bool journal = file == kJournalFile, print = reader == QLatin1String("print");
            if (journal)
                return print ? mJournalRows::printEntries(db, 1, true, {}, each)
                             : mJournalRows::exportEntries(db, 1, true, {}, each);
            return print ? mJournalRows::printNotes(db, 1, each) : mJournalRows::exportNotes(db, 1, each);
        };
        // Checked at the start, every row read.
        QCOMPARE(int(mDatabase::probe(damaged, mDatabase::Check::Full)), int(mDatabase::State::Ok));
        mDatabase::passedCheck(damaged);
        mDatabase db(damaged);
        QVERIFY(db.connect());
        int rows = 0;
        QVERIFY(readAll(db, rows));
        QCOMPARE(rows, 1000);
        db.close();

        dropCell(damaged);
        QVERIFY(db.connect());
        QVERIFY(!readAll(db, rows));
        QCOMPARE(rows, 0);
        QVERIFY(db.damaged());
        QCOMPARE(db.damagedFile(), damaged);
        // The file by its name; what the engine found is nobody's reading.
        QCOMPARE(db.errorText(), QStringLiteral("the file %1 is damaged").arg(file));
        QVERIFY(mDataFolder::isMarkedDamaged(damaged));
        db.close();
        // The start's check finds it too.
        QCOMPARE(int(mDatabase::probe(damaged, mDatabase::Check::Full)), int(mDatabase::State::Damaged));
        mDataFolder::clearDamaged(damaged);
    }

    void damageInAnAttachedFileIsMarkedOnIt_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *op : {"entry deletion", "import", "account deletion"}) QTest::newRow(op) << QString(op);
    }
    // The notes file damaged, reached through the connection of another file:
    // the mark goes on the notes file, and the failure names it.
    void damageInAnAttachedFileIsMarkedOnIt()
    {
        QFETCH(QString, operation);
        const QString folder = m_dir.filePath("attached");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const mAccount::Files files = accountfiles::make(folder);
        const QByteArray digest = md5("secret12");
        accountfiles::add(files, 5, "ann", digest, 600);
        scribblePage(files.notes, 3);
        const mSession session{5, "ann", mAccount::sessionKey(digest), false, files};

        QString told;
        if (operation == QLatin1String("entry deletion")) {
            mDatabase db(files.journal);
            QVERIFY(db.connect());
            mJournal::DeleteFailure failure;
            QVERIFY(!mJournal::removeEntry(db, session, 500007, true, failure));
            QVERIFY(db.damaged());
            QCOMPARE(db.damagedFile(), files.notes);
            // What the window tells after its own message.
            QCOMPARE(db.cause(), QStringLiteral("The file %1 is damaged.").arg(kNotesFile));
            told = db.errorText();
        } else if (operation == QLatin1String("import")) {
            QList<mImportRecords::Entry> entries{{1, 5, QStringLiteral("imported")}};
            int withoutCategory = 0;
            QString cause;
            QVERIFY(!mJournal::merge(session, entries, {}, told, withoutCategory, {}, &cause));
            QCOMPARE(cause, QStringLiteral("The file %1 is damaged.").arg(kNotesFile));
        } else {
            QString failedFile;
            QString cause;
            QCOMPARE(int(mAccount::remove(files, 5, digest, true, &failedFile, &cause)), int(mAccount::Removal::Damaged));
            QCOMPARE(cause, QStringLiteral("The file %1 is damaged.").arg(kNotesFile));
            told = failedFile;
        }
        QVERIFY2(told.contains(kNotesFile), qPrintable(told));
        QVERIFY(mDataFolder::isMarkedDamaged(files.notes));
        for (const QString &sound : {files.journal, files.users, files.bio})
            QVERIFY2(!mDataFolder::isMarkedDamaged(sound), qPrintable(sound));
        // Nothing of the account went.
        QCOMPARE(accountfiles::counts(files, 5).section(' ', 0, 0), QStringLiteral("1"));
        QCOMPARE(count(files.journal, "select count(*) from main where ownr=5"), 600);
    }

    // Damage met by any step of a connection (a statement, its prepare, a
    // fast read or write, one inside a transaction, the attach of a file, the connect) is
    // pinned on the file that holds it, its own or an attached one: that file
    // is named and marked, and no other.
    void damageIsPinnedWhereverItIsMet_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("attached"); // the damaged file is attached to the journal's connection
        for (const char *step : {"exec", "rows", "read", "prepare and run", "statement", "in a transaction"})
            for (const bool attached : {false, true})
                QTest::addRow("%s, %s file", step, attached ? "attached" : "own") << QString(step) << attached;
        QTest::newRow("attach, file damaged in its schema") << "attach" << true;
        QTest::newRow("connect, file damaged in its schema") << "connect" << false;
    }
    void damageIsPinnedWhereverItIsMet()
    {
        QFETCH(QString, step);
        QFETCH(bool, attached);
        const QString folder = m_dir.filePath("pinned");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const mAccount::Files files = accountfiles::make(folder);
        accountfiles::add(files, 5, "ann", md5("secret12"), 50);
        const QString damaged = attached ? files.notes : files.journal;
        const QString table = attached ? QStringLiteral("note.kvJL") : QStringLiteral("main");
        if (step == "attach" || step == "connect") {
            // The schema's page overwritten: the file can't be opened as a database.
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(100));
            QCOMPARE(f.write(QByteArray(16, char(0xA5))), qint64(16));
        } else {
            pagedamage::breakRoot(damaged, attached ? "kvJL" : "main");
        }
        if (QTest::currentTestFailed()) return;

        mDatabase db(files.journal);
        bool failed = false;
        if (step == "connect") {
            failed = !db.connect();
        } else {
            QVERIFY(db.connect());
            QVERIFY(db.attach(files.users, "usrs"));
            if (step == "attach") {
                failed = !db.attach(files.notes, "note");
            } else {
                if (attached) QVERIFY(db.attach(files.notes, "note"));
                const QString select = QStringLiteral("select id from %1 where ownr=?").arg(table);
                const QString insert = QStringLiteral("insert into %1 (id, ownr) values (?, 5)").arg(table);
                if (step == "exec") {
                    db.exec(select, {5});
                } else if (step == "rows") {
                    db.rows(select, {5});
                } else if (step == "read") {
                    db.read(select, {5}, [](const mDatabase::Row &) { return true; });
                } else if (step == "prepare and run") {
                    mDatabase::Statement q = db.statement(insert);
                    if (!db.error()) q.run(QVariantList{999999});
                } else if (step == "statement") {
                    mDatabase::Statement st = db.statement(insert);
                    if (!db.error()) st.run({999999});
                } else {
                    QVERIFY(db.transaction());
                    db.exec(QStringLiteral("update usrs.logn set pnom='x' where id=5"));
                    QVERIFY(!db.error());
                    db.exec(insert, {999999});
                    if (!db.error()) db.commit();
                }
                failed = db.error();
            }
        }
        QVERIFY(failed);
        QVERIFY(db.damaged());
        QCOMPARE(db.damagedFile(), damaged);
        QCOMPARE(db.cause(), QStringLiteral("The file %1 is damaged.").arg(QFileInfo(damaged).fileName()));
        for (const QString &file : {files.journal, files.notes, files.users, files.bio})
            QVERIFY2(mDataFolder::isMarkedDamaged(file) == (file == damaged), qPrintable(file));
    }

    void passwordChangeKilledPartWayKeepsTheOldPassword_data()
    {
        // The file that another program holds while the change runs.
        QTest::addColumn<QString>("held");
        QTest::newRow("users file") << kUsersFile;
        QTest::newRow("notes file") << kNotesFile;
    }
    void passwordChangeKilledPartWayKeepsTheOldPassword()
    {
        QFETCH(QString, held);
        const QByteArray oldDigest = md5("old password"), newDigest = md5("new password");
        seed(2000, mAccount::sessionKey(oldDigest));
        const mAccount::Files files{path(kJournalFile), path(kNotesFile), path(kBioFile), path(kUsersFile)};
        // Another program holds a file: the change waits for it, and is killed while it waits.
        QVERIFY(killedWhileHeld(path(held), "begin exclusive",
                                [&] { mAccount::changePassword(files, 1, oldDigest, newDigest); }));

        // Whatever the next open finds: the old digest and every text under the old key.
        QCOMPARE(int(mDatabase::probe(files.journal)), int(mDatabase::State::Ok));
        QCOMPARE(int(mDatabase::probe(files.notes)), int(mDatabase::State::Ok));
        mDatabase u(files.users);
        QVERIFY(u.connect());
        QCOMPARE(u.rows("select cast(pwd as blob) from logn where id=1").value(0).value(0).toByteArray(), oldDigest);
        u.close();
        mCipher old(mAccount::sessionKey(oldDigest));
        for (const QString &file : {files.journal, files.notes}) {
            mDatabase db(file);
            QVERIFY(db.connect());
            const auto rows = db.rows(file == files.journal ? "select desc from main" : "select desc from kvJL");
            QCOMPARE(rows.size(), 2000);
            for (const auto &r : rows) {
                QString plain;
                QVERIFY2(old.decrypt(r.value(0).toString(), plain), qPrintable(file));
            }
        }

        // Unhindered, the change is made in full.
        QCOMPARE(int(mAccount::changePassword(files, 1, oldDigest, newDigest)), int(mAccount::Change::Done));
        // Made once: the stored digest is no longer the old one, so nothing changes.
        QCOMPARE(int(mAccount::changePassword(files, 1, oldDigest, md5("third"))), int(mAccount::Change::NotChanged));
        mCipher now(mAccount::sessionKey(newDigest));
        mDatabase j(files.journal);
        QVERIFY(j.connect());
        QString plain;
        QVERIFY(now.decrypt(j.rows("select desc from main where id=7").value(0).value(0).toString(), plain));
        QCOMPARE(plain, QStringLiteral("Entry 6, a text long enough to fill some pages of the file"));
    }

    void deletionKilledPartWayLeavesTheAccountWhole_data()
    {
        // The file that another program holds while the deletion runs: the
        // deletion has removed the rows of the files before it when it waits.
        QTest::addColumn<QString>("held");
        QTest::newRow("bio file") << kBioFile;
        QTest::newRow("users file") << kUsersFile;
    }
    void deletionKilledPartWayLeavesTheAccountWhole()
    {
        QFETCH(QString, held);
        const mAccount::Files files = accountfiles::make(m_dir.path());
        accountfiles::add(files, 5, "ann", md5("secret12"), 2000);
        accountfiles::add(files, 6, "bob", md5("secret12"), 10);
        const QString before5 = accountfiles::counts(files, 5), before6 = accountfiles::counts(files, 6);
        QCOMPARE(before5, QString("1 3 2000 2000 1 1"));
        // Others may read the held file, nobody else may write it.
        QVERIFY(
            killedWhileHeld(path(held), "begin immediate", [&] { mAccount::remove(files, 5, md5("secret12"), true); }));

        // Every file is sound once opened, and holds the account as it was.
        for (const QString &file : {files.journal, files.notes, files.bio, files.users})
            QCOMPARE(int(mDatabase::probe(file, mDatabase::Check::Full)), int(mDatabase::State::Ok));
        QCOMPARE(accountfiles::counts(files, 5), before5);
        QCOMPARE(accountfiles::counts(files, 6), before6);

        // Unhindered, the account goes wholly; the other stays.
        QCOMPARE(int(mAccount::remove(files, 5, md5("secret12"), true)), int(mAccount::Removal::Done));
        QCOMPARE(accountfiles::counts(files, 5), QString("0 0 0 0 0 0"));
        QCOMPARE(accountfiles::counts(files, 6), before6);
    }

    void changeCutShortThenFolderMoved_data()
    {
        QTest::addColumn<int>("change");
        // Killed before its commit point and the folder moved, or copied (its
        // old place still holds the change); killed after it (its super-journal
        // gone) and the folder moved.
        QTest::addColumn<int>("place");
        enum { Password, Import, Delete, Encipher, AccountDeletion };
        const QList<std::pair<const char *, int>> changes{{"password change", Password},
                                                          {"import", Import},
                                                          {"entry deletion", Delete},
                                                          {"enciphering switched on", Encipher},
                                                          {"account deletion", AccountDeletion}};
        for (const auto &[name, change] : changes) {
            QTest::addRow("%s, folder moved", name) << change << 0;
            QTest::addRow("%s, folder copied", name) << change << 1;
            QTest::addRow("%s, killed after its commit point, folder moved", name) << change << 2;
        }
    }
    void changeCutShortThenFolderMoved()
    {
        QFETCH(int, change);
        QFETCH(int, place);
        const bool copied = place > 0;
        const QString before = m_dir.filePath("before"), after = m_dir.filePath("after");
        QDir(before).removeRecursively();
        QDir(after).removeRecursively();
        QVERIFY(QDir().mkpath(before));
        const mAccount::Files files = accountfiles::make(before);
        const QByteArray oldDigest = md5("old password");
        accountfiles::add(files, 5, "ann", oldDigest, 1500);
        // A password change re-enciphers the texts of an account that enciphers.
        if (change == 0)
            QCOMPARE(int(mAccount::setEncrypt(files, 5, true, mAccount::sessionKey(oldDigest))),
                     int(mAccount::Change::Done));
        const QStringList names{kJournalFile, kNotesFile, kBioFile, kUsersFile};
        QStringList dumps;
        for (const QString &n : names) dumps << dump(before + "/" + n);

        // The change waits at its commit for the last of its files (another reader
        // holds it), every other file already changed; it is killed there.
        const mSession session{5, "ann", mAccount::sessionKey(oldDigest), false, files};
        const std::function<void()> work = [&] {
            QString why;
            switch (change) {
            case 0: mAccount::changePassword(files, 5, oldDigest, md5("new password")); break;
            case 1: {
                QList<mImportRecords::Entry> entries;
                QList<mImportRecords::Note> notes;
                for (int i = 0; i < 500; ++i) {
                    entries.append({i + 1, 5, QStringLiteral("imported %1").arg(i)});
                    notes.append({i + 1, 5, i + 1, QStringLiteral("its note")});
                }
                int withoutCategory = 0;
                mJournal::merge(
                    session, entries, [&](qint32 id) { return &notes[id - 1]; }, why, withoutCategory);
                break;
            }
            case 2: {
                mDatabase db(files.journal);
                mJournal::DeleteFailure failure;
                if (db.connect()) mJournal::removeEntry(db, session, 500007, true, failure);
                break;
            }
            case 3: mAccount::setEncrypt(files, 5, true, session.key); break;
            default: mAccount::remove(files, 5, oldDigest, true); break;
            }
        };
        // The change dies at its first write into the last of its files: every
        // file before it holds its new pages, each journal names the super-journal.
        // Or it dies after its commit point, as its journals go.
        const bool committed = place == 2;
        const QString last = change == 4 ? files.bio : files.notes;
        QVERIFY(killedChild([&] {
            if (committed) killAfterCommitPoint();
            else killOnFirstWriteInto(last);
            work();
        }));
        QStringList journals, supers;
        for (const QString &n : names) {
            const QString super = mDataFolder::superJournalOf(before + "/" + n + "-journal");
            if (super.isEmpty()) continue;
            journals << n + "-journal";
            supers << super;
        }
        QVERIFY(!supers.isEmpty());
        const QString super = supers.first();
        QCOMPARE(QFileInfo(super).absolutePath(), QFileInfo(before).canonicalFilePath());
        QCOMPARE(QFileInfo::exists(super), !committed);
        if (committed) {
            // What the start finds in place: each file as the change left it.
            QVERIFY(QDir().mkpath(after));
            for (const QString &f : QDir(before).entryList(QDir::Files))
                QVERIFY(QFile::copy(before + "/" + f, after + "/" + f));
            const QStringList unchanged = dumps;
            dumps.clear();
            for (const QString &n : names) dumps << dump(before + "/" + n);
            QVERIFY(dumps != unchanged); // the change is in them
            QVERIFY(QDir(before).removeRecursively());
            // and a super-journal a kill left as it was written, named by no journal
            QFile stray(after + "/" + kJournalFile + "-mj1A2B3C4D");
            QVERIFY(stray.open(QIODevice::WriteOnly));
            stray.write(QFile::encodeName(after + "/" + kNotesFile + "-journal") + '\0');
        } else if (copied) {
            QVERIFY(QDir().mkpath(after));
            for (const QString &f : QDir(before).entryList(QDir::Files))
                QVERIFY(QFile::copy(before + "/" + f, after + "/" + f));
            QVERIFY(QFile::remove(after + "/" + QFileInfo(super).fileName())); // where it can't be undone
        } else {
            QVERIFY(QDir().rename(before, after));
        }
        QMap<QString, QByteArray> bytes;
        for (const QString &f : QDir(after).entryList(QDir::Files)) bytes[f] = dbfixRead(after + "/" + f);

        const mDataFolder::Settled settled = mDataFolder::settleJournals(after, names);
        if (copied && !committed) {
            // Refused, naming where the change was made; nothing here was touched.
            QVERIFY(settled.refused);
            QCOMPARE(settled.originalFolder, QFileInfo(super).absolutePath());
            for (auto it = bytes.cbegin(); it != bytes.cend(); ++it)
                QCOMPARE(dbfixRead(after + "/" + it.key()), it.value());
            return;
        }
        QVERIFY(!settled.refused);
        // Every file as it was before the change (or as in place once it had
        // committed), each opened as the start opens it; no journal of it is left.
        QCOMPARE(QDir(after).entryList({"*-journal", "*-mj*"}, QDir::Files), QStringList());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(int(mDatabase::probe(after + "/" + names[i], mDatabase::Check::Full)), int(mDatabase::State::Ok));
            QVERIFY2(dump(after + "/" + names[i]) == dumps[i], qPrintable(names[i]));
        }
    }

    void loneSurrogatesBecomeReplacementCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        const QChar high(0xD83D), low(0xDE00), fffd(QChar::ReplacementCharacter);
        QTest::newRow("pair kept") << QString("a") + high + low + "b" << QString("a") + high + low + "b";
        QTest::newRow("lone high") << QString("a") + high + "b" << QString("a") + fffd + "b";
        QTest::newRow("lone low") << QString("a") + low + "b" << QString("a") + fffd + "b";
        QTest::newRow("high at the end") << QString("ab") + high << QString("ab") + fffd;
        QTest::newRow("two highs then low") << QString(high) + high + low << QString(fffd) + high + low;
        QTest::newRow("reversed pair") << QString(low) + high << QString(fffd) + fffd;
    }
    void loneSurrogatesBecomeReplacementCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(mText::withoutLoneSurrogates(text), clean);
        // Stored and read back: the character after a lone surrogate survives.
        seed(0);
        mDatabase db(path(kJournalFile));
        QVERIFY(db.connect());
        QVERIFY(db.insert(kMain, {"id", "ownr", "desc"}, {1, 1, text}));
        QCOMPARE(mDatabase::toText(db.rows("select desc from main").value(0).value(0)), clean);
    }
};

HALVORN_STORE_TEST_MAIN(TestCrash)
#include "tst_crash.moc"
