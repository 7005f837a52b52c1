// The data folder across crashes and second copies: one running copy per data
// folder (a held lock), a lock left by a crashed copy taken over, a journal left
// by a killed transaction rolled back at start, and older journals whose column
// names need quoting.
#include "DbFixture.h"
#include "TestMain.h"

#include "store/mSchema.h"

#include <QLockFile>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace mSchema;

class TestDataFolder : public QObject {
    Q_OBJECT

    QString folder() const { return kvJL_core::documentsLocation() + QStringLiteral("/Brondwick"); }
    QString file(const QString &name) const { return folder() + QLatin1Char('/') + name; }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

private slots:
    void init()
    {
        dbfix::wipeFolder(folder());
        mDialog::resetLog();
    }

    void staleLockIsTakenOverAndFilesFullyChecked()
    {
        // A lock whose program died without closing: a child process that locked and was killed.
        const pid_t pid = ::fork();
        if (pid == 0) {
            QLockFile lock(file(kvJL_core::kLockFile));
            lock.tryLock(0);
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        QVERIFY(QFileInfo::exists(file(kvJL_core::kLockFile)));

        App()->open();
        QVERIFY2(!App()->isFatal(), qPrintable(mDialog::shownLog().value(0).text));
        QVERIFY(App()->previousRunCrashed());
        QVERIFY(App()->loginWindow());
        // This copy holds the folder now.
        QLockFile second(file(kvJL_core::kLockFile));
        QVERIFY(!second.tryLock(0));
    }

    void startRollsBackAKilledTransaction()
    {
        App()->open();
        QVERIFY(!App()->isFatal());
        {
            mDatabase db(App()->path2Main());
            QVERIFY(db.connect() && db.transaction());
            for (int i = 1; i <= 2000; ++i)
                QVERIFY(db.insert(kMain, {"id", "ownr", "desc", "hide"}, {i, 1, QString(100, QChar('a' + i % 26)), 0}));
            QVERIFY(db.commit());
        }
        // Killed in the middle of a large delete: the file and its journal as the crash left them.
        const pid_t pid = ::fork();
        if (pid == 0) {
            mDatabase db(App()->path2Main());
            if (db.connect()) {
                db.exec("pragma cache_size=10");
                db.transaction();
                db.exec("delete from main where id>0");
            }
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(QFileInfo::exists(App()->path2Main() + "-journal"));

        App()->open();
        QVERIFY2(!App()->isFatal(), qPrintable(mDialog::shownLog().value(0).text));
        QVERIFY(mDialog::shownLog().isEmpty());
        QCOMPARE(dbfix::texts(App()->path2Main(), "select count(*) from main"), (QList<QStringList>{{"2000"}}));
    }

    void upgradeQuotesColumnNames()
    {
        // An older journal with columns whose names are SQL words or hold a blank.
        dbfix::build(file(kJournalFile),
                     "create table main (id integer primary key, ownr integer, desc blob, \"group\" integer, "
                     "\"old note\" string, vers string);\n"
                     "insert into main values (5, 1, 'Peanut allergy', 3, 'x', '1.1');\n");
        App()->open();
        QVERIFY2(!App()->isFatal(), qPrintable(mDialog::shownLog().value(0).text));
        QCOMPARE(dbfix::texts(file(kJournalFile), "select id, ownr, desc, vers from main"),
                 (QList<QStringList>{{"5", "1", "Peanut allergy", "1.2"}}));
    }

    void oldVersionAtEitherEndIsFound_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("due");
        QTest::newRow("current") << "1.2" << "1.2" << false;
        QTest::newRow("old first row") << "1.1" << "1.2" << true;
        QTest::newRow("old last row") << "1.2" << "1.0" << true;
    }
    void oldVersionAtEitherEndIsFound()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        dbfix::build(file(kJournalFile), kCreateMain + QStringLiteral(";\n"));
        mDatabase db(file(kJournalFile));
        QVERIFY(db.connect());
        QVERIFY(db.insert(kMain, {"id", "vers"}, {-5, mDatabase::text(first)}));
        QVERIFY(db.insert(kMain, {"id", "vers"}, {1, mDatabase::text("1.2")}));
        QVERIFY(db.insert(kMain, {"id", "vers"}, {9, mDatabase::text(last)}));
        QTEST(journalNeedsUpdate(db), "due");
    }

    // Ends the run of the application object (a fatal stop): keep it last.
    void secondCopyQuitsTouchingNothing()
    {
        App()->close(); // this copy has quit
        // Another running copy holds the folder (this process stands in for it).
        QLockFile other(file(kvJL_core::kLockFile));
        QVERIFY(other.tryLock(0));
        testenv::writeFile(file(kJournalFile), {}); // nothing here may change, not even an empty file
        const QStringList before = files();
        const QString prefs = kvJL_core::prefsFilePath();
        QFile::remove(prefs);

        App()->open();
        QVERIFY(App()->isFatal());
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].text,
                 QStringLiteral("Halvorn is already running with the data folder %1.").arg(QDir::toNativeSeparators(folder())));
        QCOMPARE(files(), before);
        App()->close(); // what quitting runs: the preferences stay as they were
        QVERIFY(!QFileInfo::exists(prefs));
    }
};

HALVORN_TEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
