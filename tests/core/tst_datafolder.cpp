// The data folder across crashes and second copies: one running copy per data
// folder (a held lock), whatever a crashed copy left of its lock taken over, a
// journal left by a killed transaction rolled back at start, a change across
// files killed around its commit point before the folder moved, and older
// journals whose column names need quoting.
#include "CrashFixture.h"
#include "DbFixture.h"
#include "OddPaths.h"
#include "StartInChild.h"
#include "TestMain.h"

#include "store/mDataFolder.h"
#include "store/mFolderLock.h"
#include "store/mPrefKeys.h"
#include "store/mSchema.h"

#include <QDataStream>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <functional>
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

    using Run = testenv::Run;

private slots:
    void init()
    {
        dbfix::wipeFolder(folder());
        mDialog::resetLog();
    }

    void staleLockIsTakenOverAndFilesFullyChecked()
    {
        // A lock whose program died without closing: a child process that locked and was killed.
        dbfix::lockLeftByKilledCopy(file(kvJL_core::kLockFile));

        App()->open();
        QVERIFY2(!App()->isFatal(), qPrintable(mDialog::shownLog().value(0).text));
        QVERIFY(App()->previousRunCrashed());
        QVERIFY(App()->loginWindow());
        // This copy holds the folder now.
        mFolderLock second(file(kvJL_core::kLockFile));
        QCOMPARE(int(second.take()), int(mFolderLock::Taken::Held));
    }

    // Whatever a kill or a power loss leaves of the lock, the next start comes
    // up: what the file holds is never taken for a running copy.
    void lockLeftBehindNeverBlocksAStart_data()
    {
        QTest::addColumn<QByteArray>("lock"); // what the file holds; "killed": left by a copy killed holding it
        QTest::addColumn<bool>("helper");     // an empty helper file of an earlier removal beside it
        const QByteArray running = QByteArray::number(qint64(::getpid())) + "\nhalvorn\n"
                                   + QSysInfo::machineHostName().toUtf8() + "\n";
        QTest::newRow("empty (killed as it was made)") << QByteArray() << false;
        QTest::newRow("half-written") << QByteArray("4194\nhalv") << false;
        QTest::newRow("naming a process that runs (its number used again)") << running << false;
        QTest::newRow("empty helper file beside a lock left by a killed copy") << QByteArray("killed") << true;
    }
    void lockLeftBehindNeverBlocksAStart()
    {
        QFETCH(QByteArray, lock);
        QFETCH(bool, helper);
        App()->close(); // the folder is free: the lock below is all that is there
        const QString lockFile = file(kvJL_core::kLockFile);
        if (lock == "killed") dbfix::lockLeftByKilledCopy(lockFile);
        else testenv::writeFile(lockFile, lock);
        if (helper) testenv::writeFile(lockFile + ".rmlock", {});

        App()->open();
        QVERIFY2(mDialog::shownLog().isEmpty(), qPrintable(mDialog::shownLog().value(0).text));
        QVERIFY(!App()->isFatal());
        QVERIFY(App()->loginWindow());
        QVERIFY(App()->previousRunCrashed());
        QVERIFY(!QFileInfo::exists(lockFile + ".rmlock"));
        mFolderLock second(lockFile);
        QCOMPARE(int(second.take()), int(mFolderLock::Taken::Held));
        // A clean close leaves nothing behind: the next start is no crash's.
        App()->close();
        QVERIFY(!QFileInfo::exists(lockFile));
        App()->open();
        QVERIFY(!App()->isFatal());
        QVERIFY(!App()->previousRunCrashed());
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

    // A change to the journal and the notes in one transaction, killed around
    // its commit point, then the folder moved. One that had committed (its
    // super-journal gone) starts as it would in place: nothing asked, the
    // change kept, its journals gone. One cut short whose super-journal is
    // still at its old place is refused, naming that place. A super-journal
    // that no journal names goes at the next start.
    void changeAcrossFilesThenFolderMoved_data()
    {
        QTest::addColumn<QString>("kill"); // "after": its commit point; "before"; "none": no change, a stray super-journal
        QTest::newRow("killed after its commit point") << "after";
        QTest::newRow("killed before it, its old place kept") << "before";
        QTest::newRow("a super-journal no journal names, in place") << "none";
    }
    void changeAcrossFilesThenFolderMoved()
    {
        QFETCH(QString, kill);
        App()->open();
        QVERIFY(!App()->isFatal());
        App()->close(); // the files are made; the starts below run in child processes
        const QString stray = file(kJournalFile + QStringLiteral("-mj0A1B2C3D"));
        if (kill == QLatin1String("none")) {
            testenv::writeFile(stray, QFile::encodeName(file(kNotesFile) + QStringLiteral("-journal")) + '\0');
            const Run run = testenv::startInChild({});
            QCOMPARE(run.status, 0);
            QCOMPARE(run.shown.size(), 0);
            QVERIFY(!QFileInfo::exists(stray));
            return;
        }
        const bool committed = kill == QLatin1String("after");
        const QString old = folder() + QStringLiteral(".old");
        QDir(old).removeRecursively();
        QVERIFY(QDir().rename(folder(), old));
        QVERIFY(crashfix::killedChild([&] {
            if (committed) crashfix::killAfterCommitPoint();
            else crashfix::killOnFirstWriteInto(old + QLatin1Char('/') + kNotesFile);
            mDatabase db(old + QLatin1Char('/') + kJournalFile);
            if (!db.connect() || !db.attach(old + QLatin1Char('/') + kNotesFile, QStringLiteral("n"))) return;
            mTransaction t(db);
            db.insert(kMain, {"id", "ownr", "desc", "hide", "vers"}, {7, 1, QStringLiteral("an entry"), 0, "1.2"});
            db.insert(QStringLiteral("n.kvJL"), {"id", "ownr", "main", "desc", "hide"}, {8, 1, 7, QStringLiteral("its note"), 0});
            t.commit();
        }));
        const QString super = mDataFolder::superJournalOf(old + QLatin1Char('/') + kJournalFile + "-journal");
        QVERIFY(!super.isEmpty());
        QCOMPARE(QFileInfo::exists(super), !committed);
        // The folder comes back to its place without the super-journal (kept at the old place, or gone).
        QVERIFY(QDir().mkpath(folder()));
        for (const QString &f : QDir(old).entryList(QDir::Files | QDir::Hidden))
            if (f != QFileInfo(super).fileName()) QVERIFY(QFile::copy(old + QLatin1Char('/') + f, file(f)));
        if (committed) {
            QVERIFY(QDir(old).removeRecursively());
            testenv::writeFile(stray, QFile::encodeName(file(kNotesFile) + QStringLiteral("-journal")) + '\0');
        }

        const Run run = testenv::startInChild({});
        if (!committed) {
            QCOMPARE(run.status, 1);
            QCOMPARE(run.shown.size(), 1);
            QVERIFY2(run.shown[0].text.contains(QStringLiteral("Move the data folder back to %1 and start again.")
                                                    .arg(QDir::toNativeSeparators(QFileInfo(super).absolutePath()))),
                     qPrintable(run.shown[0].text));
            QVERIFY(QFileInfo::exists(file(kJournalFile) + "-journal"));
            QDir(old).removeRecursively();
            return;
        }
        QCOMPARE(run.status, 0);
        QVERIFY2(run.shown.isEmpty(), qPrintable(run.shown.value(0).text));
        QCOMPARE(QDir(folder()).entryList({"*-journal", "*-mj*"}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(dbfix::texts(file(kJournalFile), "select desc from main where id=7"), (QList<QStringList>{{"an entry"}}));
        QCOMPARE(dbfix::texts(file(kNotesFile), "select desc from kvJL where id=8"), (QList<QStringList>{{"its note"}}));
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
        dbfix::lockLeftByKilledCopy(file(kvJL_core::kLockFile));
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

    // A lock that can't be taken is told by its cause: a running copy only when
    // a live process holds it. A lock left by a copy that was killed is not
    // replaced where no new one can be written (the write's failure stands in
    // for the disk's), and it stays as it was.
    void lockNotTakenToldByItsCause_data()
    {
        QTest::addColumn<int>("writeFails"); // the error a write in the folder meets (0: none)
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("advice");
        const QString stale = QStringLiteral("A copy of Halvorn that stopped without closing left its lock there; it "
                                             "is taken over at the next start. ");
        QTest::newRow("stale lock, read-only folder")
            << EROFS << "The data folder %1 is read-only."
            << stale + "Halvorn keeps its lock and its database files there and must be able to write them. Make "
                       "the folder writable and start Halvorn again. ";
        QTest::newRow("stale lock, failing disk")
            << EIO << "Halvorn cannot lock the data folder %1: " + QString::fromLocal8Bit(strerror(EIO)) + "."
            << stale + "The lock keeps a second copy of Halvorn away from the same files; without it this copy "
                       "does not start. ";
    }
    void lockNotTakenToldByItsCause()
    {
        QFETCH(int, writeFails);
        QFETCH(QString, told);
        QFETCH(QString, advice);
        App()->close(); // the start below runs in a child process, a whole run
        const QString lockFile = file(kvJL_core::kLockFile);
        dbfix::lockLeftByKilledCopy(lockFile);
        const QByteArray lockBytes = testenv::readFile(lockFile);
        const QStringList before = files();

        const Run run = testenv::startInChild([writeFails] { mDataFolder::setWriteProbeFailure(writeFails); });
        QCOMPARE(run.status, 1);
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].text, told.arg(QDir::toNativeSeparators(folder())));
        QCOMPARE(run.shown[0].info, advice + "This copy quits without changing anything.");
        QVERIFY(!run.shown[0].text.contains(QStringLiteral("already running")));
        // Nothing was made or taken over.
        QCOMPARE(files(), before);
        QCOMPARE(testenv::readFile(lockFile), lockBytes);

        // With room again (a sound disk), the lock left by the killed copy is taken over.
        QCOMPARE(testenv::startInChild({}).status, 0);
    }

    // On a full disk the journal still opens, to be read and exported: a lock
    // left by a killed copy is held as it was found, not written, and the
    // person is told that nothing can be saved until there is room.
    void fullDiskStillOpens_data()
    {
        QTest::addColumn<int>("writeFails");
        QTest::newRow("full disk") << ENOSPC;
        QTest::newRow("quota used up") << EDQUOT;
    }
    void fullDiskStillOpens()
    {
        QFETCH(int, writeFails);
        App()->close();
        const QString lockFile = file(kvJL_core::kLockFile);
        dbfix::lockLeftByKilledCopy(lockFile);
        const QByteArray lockBytes = testenv::readFile(lockFile);

        const Run run = testenv::startInChild([writeFails] { mDataFolder::setWriteProbeFailure(writeFails); }, [lockFile, lockBytes] {
            // While it runs: the lock is held, as it was found.
            mFolderLock second(lockFile);
            if (second.take() != mFolderLock::Taken::Held || testenv::readFile(lockFile) != lockBytes) ::_exit(3);
        });
        QCOMPARE(run.status, 0);
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].text, QStringLiteral("The disk that holds the data folder %1 is full.")
                                        .arg(QDir::toNativeSeparators(folder())));
        QCOMPARE(run.shown[0].info, QStringLiteral("Halvorn opens the journal so that you can read and export it, "
                                                   "but nothing can be saved until there is room on the disk: every "
                                                   "change is refused and told. Make room on the disk to save again."));
    }

    // What stands at the lock's place when it is not a lock file of this
    // user's is named and told in words; it stays as it is.
    void lockPlaceTakenToldInWords_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("told"); // %1 the folder, %2 the lock file
        QTest::addColumn<QString>("advice");
        const QString cannot = QStringLiteral("Halvorn cannot lock the data folder %1: ");
        QTest::newRow("a link") << "link" << cannot + "its lock file %2 is a link."
                                << "Halvorn keeps its lock in a file of its own there and follows no link in its "
                                   "place. Remove the link and start Halvorn again. ";
        QTest::newRow("a folder") << "folder" << cannot + "a folder, %2, is where its lock file goes."
                                  << "Move or rename that folder and start Halvorn again. ";
        QTest::newRow("a pipe") << "pipe"
                                << cannot + "%2, where its lock file goes, is not a file (a pipe, a socket or a device)."
                                << "Move or remove it and start Halvorn again. ";
        QTest::newRow("another user's file")
            << "owner" << cannot + "its lock file %2 belongs to another user, 12345."
            << "A copy of Halvorn run by that user made it, and this one may not take it over. If Halvorn runs as "
               "that user, quit it there; otherwise that user or an administrator can remove the file. Then start "
               "Halvorn again. ";
    }
    void lockPlaceTakenToldInWords()
    {
        QFETCH(QString, what);
        QFETCH(QString, told);
        QFETCH(QString, advice);
        App()->close();
        const QString lockFile = file(kvJL_core::kLockFile);
        const QByteArray name = QFile::encodeName(lockFile);
        QFile::remove(lockFile);
        if (what == "link") QVERIFY(QFile::link(folder() + "/elsewhere", lockFile));
        else if (what == "folder") QVERIFY(QDir().mkdir(lockFile));
        else if (what == "pipe") QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else testenv::writeFile(lockFile, "12345\nhalvorn\n");
        // Another user's file: this copy runs as a user of its own, who may reach the folder.
        QList<QPair<QByteArray, mode_t>> opened;
        if (what == "owner") {
            QCOMPARE(::chown(name.constData(), 12345, 12345), 0);
            QCOMPARE(::chmod(name.constData(), 0600), 0);
            for (QString at = folder(); at != "/"; at = QFileInfo(at).absolutePath()) {
                struct stat st {};
                const QByteArray path = QFile::encodeName(at);
                QCOMPARE(::stat(path.constData(), &st), 0);
                opened.append({path, st.st_mode & 07777});
                ::chmod(path.constData(), (st.st_mode & 07777) | 0055);
            }
        }
        const Run run = testenv::startInChild([what] { if (what == "owner" && ::seteuid(65534) != 0) ::_exit(4); },
                                     [what] { if (what == "owner" && ::seteuid(0) != 0) ::_exit(4); });
        for (const auto &[path, mode] : opened) ::chmod(path.constData(), mode);
        struct stat st {};
        const bool stays = ::lstat(name.constData(), &st) == 0;
        if (what == "folder") QDir(lockFile).removeRecursively();
        else QFile::remove(lockFile);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].text, told.arg(QDir::toNativeSeparators(folder()), QDir::toNativeSeparators(lockFile)));
        QCOMPARE(run.shown[0].info, advice + "This copy quits without changing anything.");
        QVERIFY(stays);
    }

    // A data folder that can't be made refuses the start with advice the person
    // can follow before a login: where the folder is made, and for a place
    // chosen in Preferences (which needs a login), where that choice is kept.
    void folderThatCannotBeMade_data()
    {
        QTest::addColumn<QString>("place"); // "documents": the Documents folder is a file; else the "spth" set
        QTest::addColumn<QString>("advice");
        const QString docs = QDir::toNativeSeparators(kvJL_core::documentsLocation());
        const QString made = QDir::toNativeSeparators(kvJL_core::documentsLocation() + "/Brondwick");
        QTest::newRow("in the Documents folder")
            << "documents"
            << QStringLiteral("Halvorn makes its folder in your Documents folder, %1. Make sure that %1 is a folder "
                              "Halvorn can write in, or make the folder %2 yourself, and start Halvorn again. ")
                   .arg(docs, made);
        // A folder nobody may make a folder in, root included.
        QTest::newRow("in the place chosen in Preferences")
            << "/proc"
            << QStringLiteral("Halvorn makes its folder in /proc, the place chosen in its preferences (the setting "
                              "\"spth\" of the preferences file %1). Make sure that /proc is a folder Halvorn "
                              "can write in, or make the folder /proc/Brondwick yourself, and start Halvorn again. Or "
                              "move the preferences file away: Halvorn then makes its folder in your Documents "
                              "folder, and every preference is back at its default. ")
                   .arg(QDir::toNativeSeparators(kvJL_core::prefsFilePath()));
    }
    void folderThatCannotBeMade()
    {
        QFETCH(QString, place);
        QFETCH(QString, advice);
        const QString docs = kvJL_core::documentsLocation();
        const bool inDocuments = place == QLatin1String("documents");
        // A sound start whose preferences name the place; the close writes them.
        App()->open();
        QVERIFY(!App()->isFatal());
        if (!inDocuments) App()->prefs()->setValue(mPrefKeys::spth, place);
        App()->close();
        if (inDocuments) {
            // The Documents folder is a file: nothing can be made in it.
            QVERIFY(QDir().rename(docs, docs + ".kept"));
            testenv::writeFile(docs, "not a folder");
        }
        const Run run = testenv::startInChild({});
        if (inDocuments) {
            QFile::remove(docs);
            QVERIFY(QDir().rename(docs + ".kept", docs));
        } else {
            QFile::remove(kvJL_core::prefsFilePath());
        }
        QCOMPARE(run.status, 1);
        QCOMPARE(run.shown.size(), 1);
        const QString folderMade = inDocuments ? docs + "/Brondwick" : place + "/Brondwick";
        QCOMPARE(run.shown[0].text,
                 QStringLiteral("The data folder %1 cannot be made.").arg(QDir::toNativeSeparators(folderMade)));
        QCOMPARE(run.shown[0].info, advice + "This copy quits without changing anything.");
    }

    // A copy that runs holds the folder whatever its lock file holds: the
    // second is told and quits, touching nothing.
    void secondCopyQuitsTouchingNothing_data()
    {
        QTest::addColumn<QByteArray>("lock"); // what the running copy's file is made to hold; "as written": its own
        QTest::newRow("as written") << QByteArray("as written");
        QTest::newRow("emptied") << QByteArray();
        QTest::newRow("naming a process that is gone") << QByteArray("2147483646\nhalvorn\n")
                                                                 + QSysInfo::machineHostName().toUtf8() + "\n";
    }
    void secondCopyQuitsTouchingNothing()
    {
        QFETCH(QByteArray, lock);
        App()->close(); // this copy has quit; the starts below run in child processes
        const QString lockFile = file(kvJL_core::kLockFile);
        dbfix::LockHolder other(lockFile); // another copy, running
        QVERIFY(other.holds());
        if (lock != "as written") testenv::writeFile(lockFile, lock);
        testenv::writeFile(file(kJournalFile), {}); // nothing here may change, not even an empty file
        const QStringList before = files();
        const QByteArray lockBytes = testenv::readFile(lockFile);
        const QString prefs = kvJL_core::prefsFilePath();
        QFile::remove(prefs);

        const Run run = testenv::startInChild({});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].text, QStringLiteral("Halvorn is already running with the data folder %1.")
                                        .arg(QDir::toNativeSeparators(folder())));
        QCOMPARE(files(), before);
        QCOMPARE(testenv::readFile(lockFile), lockBytes);
        QVERIFY(!QFileInfo::exists(prefs)); // the preferences stay as they were
    }

    // Something other than a file at the place of one of the data folder's
    // own files (a database file, its journal, a backup copy) refuses the
    // start, told in words; it, and what a link names, stays as it is, and
    // nothing is read through it or waited on.
    void oddFileRefusesTheStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("told"); // %1 the path, %2 what a link names
        const QString link = QStringLiteral("%1 is a link to \"%2\".");
        QTest::newRow("the journal file, a link to a file") << kJournalFile << "link" << link;
        QTest::newRow("the users file, a link to nothing") << kUsersFile << "dangling" << link;
        QTest::newRow("the notes file, a named pipe") << kNotesFile << "pipe" << "%1 is a named pipe, not a file.";
        QTest::newRow("the journal file's journal, a named pipe")
            << kJournalFile + "-journal" << "pipe" << "%1 is a named pipe, not a file.";
        QTest::newRow("the bio file, a folder") << kBioFile << "folder" << "%1 is a folder, not a file.";
        QTest::newRow("a backup copy, a link to a file") << kJournalBackup << "link" << link;
    }
    void oddFileRefusesTheStart()
    {
        QFETCH(QString, name);
        QFETCH(QString, what);
        QFETCH(QString, told);
        App()->close();
        QFile::remove(kvJL_core::prefsFilePath()); // the child starts from the defaults
        const QString at = file(name);
        const QString named = QDir::homePath() + QStringLiteral("/elsewhere.dat");
        QVERIFY(oddpath::make(what, at, named));

        const Run run = testenv::startInChild({}, {}, 20000);
        const bool stays = oddpath::stays(what, at, named);
        oddpath::remove(at, named);
        QVERIFY(!run.hung);
        QVERIFY(stays);
        const bool link = what == "link" || what == "dangling";
        QCOMPARE(run.status, 1);
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].text, QStringLiteral("Halvorn cannot open the data folder %1: ").arg(folder())
                                        + (link ? told.arg(at, named) : told.arg(at)));
        QCOMPARE(run.shown[0].info,
                 (link ? QStringLiteral("Halvorn keeps its files in the data folder itself and follows no link in "
                                        "their place. Put the file itself there, or remove the link, and start "
                                        "Halvorn again. ")
                       : QStringLiteral("Halvorn keeps each of its files there as a file of its own. Move that one "
                                        "away and start Halvorn again. "))
                     + QStringLiteral("This copy quits without changing anything."));
    }

    // A home, settings or Documents folder whose path is not UTF-8 is one Qt
    // names with U+FFFD: another, new folder beside it. The start is refused
    // in words before anything is written, there or anywhere else.
    void homeQtCannotNameRefusesTheStart_data()
    {
        QTest::addColumn<QByteArray>("variable"); // "documents": named by the folder settings
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("fix");
        QTest::newRow("the home folder") << QByteArray("HOME") << "your home folder" << "or set HOME to such a path";
        QTest::newRow("the settings folder") << QByteArray("XDG_CONFIG_HOME") << "the folder of your settings"
                                             << "or set XDG_CONFIG_HOME to such a path";
        QTest::newRow("the Documents folder")
            << QByteArray("documents") << "your Documents folder"
            << "or name another in XDG_DOCUMENTS_DIR of your folder settings, \"user-dirs.dirs\"";
    }
    void homeQtCannotNameRefusesTheStart()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, words);
        QFETCH(QString, fix);
        App()->close();
        QTemporaryDir parent;
        QTemporaryDir settings; // the folder settings a Documents folder is named in
        const QByteArray raw = QFile::encodeName(parent.path()) + "/h\xFFme";
        QCOMPARE(::mkdir(raw.constData(), 0700), 0);
        const auto entries = [](const QByteArray &dir) {
            int n = 0;
            if (DIR *d = ::opendir(dir.constData())) {
                while (const dirent *e = ::readdir(d))
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
                ::closedir(d);
            }
            return n;
        };
        const auto setup = [&] {
            if (variable != "documents") {
                qputenv(variable.constData(), raw);
                return;
            }
            // Qt reads the folder settings outside its test mode only.
            QStandardPaths::setTestModeEnabled(false);
            qputenv("HOME", QFile::encodeName(parent.path()));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
            testenv::writeFile(settings.filePath("user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/h\xFFme\"\n");
        };

        const Run run = testenv::startInChild(setup, {}, 20000);
        const int inParent = entries(QFile::encodeName(parent.path()));
        const int inHome = entries(raw);
        const int inSettings = entries(QFile::encodeName(settings.path()));
        ::rmdir(raw.constData());
        QVERIFY(!run.hung);
        QCOMPARE(run.status, 1);
        QCOMPARE(inParent, 1); // the folder itself: no folder named like it was made
        QCOMPARE(inHome, 0);
        QCOMPARE(inSettings, variable == "documents" ? 1 : 0); // no preferences made
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].text, QStringLiteral("Halvorn cannot name %1: its path, \"%2/h\\xFFme\", is not UTF-8 text.")
                                        .arg(words, parent.path()));
        QVERIFY2(run.shown[0].info.contains(fix), qPrintable(run.shown[0].info));
    }
};

HALVORN_TEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
