// The data folder across crashes and second copies: one running copy per data
// folder (a held lock), a lock left by a crashed copy taken over, a journal left
// by a killed transaction rolled back at start, and older journals whose column
// names need quoting.
#include "DbFixture.h"
#include "TestMain.h"

#include "store/mSchema.h"

#include <QLockFile>
#include <sys/stat.h>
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
        QTest::newRow("current") << "1.2"
                                 << "1.2" << false;
        QTest::newRow("old first row") << "1.1"
                                       << "1.2" << true;
        QTest::newRow("old last row") << "1.2"
                                      << "1.0" << true;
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

    void ownFilesArePrivate_data()
    {
        QTest::addColumn<bool>("oldFolder");
        QTest::newRow("first start") << false;
        QTest::newRow("folder of an older run") << true;
    }
    void ownFilesArePrivate()
    {
        QFETCH(bool, oldFolder);
        App()->close();
        const mode_t umaskBefore = ::umask(022);
        QDir(folder()).removeRecursively();
        const QString stranger = file(QStringLiteral("shared.csv"));
        if (oldFolder) {
            // As an older version left it: everything readable by every local user.
            dbfix::build(file(kUsersFile), kCreateLogn + QStringLiteral(";\n"));
            testenv::writeFile(file(kJournalFile + QStringLiteral("-journal")), {});
            testenv::writeFile(stranger, "a,b\r");
            for (const QString &f : {file(kUsersFile), file(kJournalFile + "-journal"), stranger})
                QVERIFY(::chmod(QFile::encodeName(f), 0644) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder()), 0755) == 0);
        }
        QFile::remove(kvJL_core::prefsFilePath());

        App()->open();
        QVERIFY2(!App()->isFatal(), qPrintable(mDialog::shownLog().value(0).text));
        App()->close(); // writes the preferences file
        ::umask(umaskBefore);

        const auto mode = [](const QString &path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
        };
        QCOMPARE(mode(folder()), 0700);
        QStringList own{kJournalFile, kBioFile, kNotesFile, kUsersFile, kvJL_core::kLockFile};
        if (oldFolder) own << kJournalFile + "-journal";
        for (const QString &name : std::as_const(own))
            if (QFileInfo::exists(file(name))) QCOMPARE((std::pair{name, mode(file(name))}), (std::pair{name, 0600}));
        for (const QString &name : {kJournalFile, kUsersFile})
            QVERIFY2(QFileInfo::exists(file(name)), qPrintable(name));
        QCOMPARE(mode(kvJL_core::prefsFilePath()), 0600);
        // A file the person put there is theirs to share.
        if (oldFolder) QCOMPARE(mode(stranger), 0644);
    }

    void damageFoundOnceIsToldAtEveryStart()
    {
        App()->close(); // the starts below run in child processes, each a whole run
        const auto start = [] {
            const pid_t pid = ::fork();
            if (pid == 0) {
                App()->open();
                const bool fatal = App()->isFatal();
                App()->close();
                ::_exit(fatal ? 1 : 0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        QCOMPARE(start(), 0);
        {
            mDatabase db(file(kJournalFile));
            QVERIFY(db.connect() && db.transaction());
            for (int i = 1; i <= 3000; ++i)
                QVERIFY(db.insert(kMain, {"id", "ownr", "desc", "hide", "vers"},
                                  {i, 1, QString(100, QChar('a' + i % 26)), 0, mDatabase::text(kRowVersion)}));
            QVERIFY(db.commit());
        }
        const QByteArray sound = testenv::readFile(file(kJournalFile));
        // A page in the middle of the entries scribbled over: a look at the
        // edges of the tables reads past it, every start finds it.
        QByteArray damaged = sound;
        const qsizetype page = (sound.size() / 4096 / 2) * 4096;
        for (int i = 0; i < 16; ++i) damaged[page + i] = char(0xA5);
        testenv::writeFile(file(kJournalFile), damaged);
        QCOMPARE(int(mDatabase::probe(file(kJournalFile), mDatabase::Check::Quick)), int(mDatabase::State::Ok));
        QCOMPARE(start(), 1);
        QVERIFY(QFileInfo::exists(file(kJournalFile) + ".damaged"));

        // After a crash just the same; and every later start says so again.
        const pid_t pid = ::fork();
        if (pid == 0) {
            QLockFile lock(file(kvJL_core::kLockFile));
            lock.tryLock(0);
            ::raise(SIGKILL);
        }
        ::waitpid(pid, nullptr, 0);
        QCOMPARE(start(), 1);
        QCOMPARE(start(), 1);
        QCOMPARE(testenv::readFile(file(kJournalFile)), damaged);

        // Mended (a sound copy put back): the check passes and the mark goes.
        testenv::writeFile(file(kJournalFile), sound);
        QCOMPARE(start(), 0);
        QVERIFY(!QFileInfo::exists(file(kJournalFile) + ".damaged"));
        testenv::writeFile(file(kJournalFile), damaged);
        QCOMPARE(start(), 1);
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
        QCOMPARE(mDialog::shownLog()[0].text, QStringLiteral("Halvorn is already running with the data folder %1.")
                                                  .arg(QDir::toNativeSeparators(folder())));
        QCOMPARE(files(), before);
        App()->close(); // what quitting runs: the preferences stay as they were
        QVERIFY(!QFileInfo::exists(prefs));
    }
};

HALVORN_TEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
