// Writes that the disk, the folder or the file refuses: saving a new or an edited entry,
// deleting one or a category, a password changed through recovery, and an import whose commit fills the disk tell the cause in
// words after their own message, naming the file ("The disk is full.", "The data folder … cannot be written.",
// "The file bW7KkvJL.dat cannot be written."), and every stored row stays as it was. The data folder is a
// small RAM-backed mount of the test's own, filled or made read-only; where
// mounting is not permitted the test is skipped with the reason.
#include "DialogDriver.h"
#include "ExportAssistant.h"
#include "JournalFixture.h"
#include "Menus.h"
#include "Settle.h"
#include "SmallDisk.h"

#include "accounts/rbc_cmboLogn.h"
#include "accounts/wind_logn.h"
#include "controls/contextMenu.h"
#include "controls/rbc_efldPass.h"
#include "controls/rbc_efldText.h"
#include "core/mSystemDialog.h"
#include "details/rbc_listClas.h"
#include "details/wind_clas.h"
#include "details/wind_note.h"
#include "journal/rbc_bbtnNote.h"
#include "formats/mExportText.h"
#include "store/mImmunisations.h"
#include "store/mNotes.h"
#include "prefs/rbc_timrPwrd.h"
#include "records/rbc_popmRrcd.h"
#include "prefs/wind_pref.h"

#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jfix;

namespace {
const QString kFull = QStringLiteral("The disk is full.");
// The data folder made read-only, or the journal file alone.
QString readOnlyFolder()
{
    return QStringLiteral("The data folder %1 cannot be written.").arg(QDir::toNativeSeparators(sessionfix::dataFolder()));
}
const QString kReadOnlyJournal = QStringLiteral("The file bW7KkvJL.dat cannot be written.");
const QString kReadOnlyNotes = QStringLiteral("The file bW7Knote.dat cannot be written.");
// A full disk under a step that writes several files of the data folder: the folder is its place.
QString fullDataFolder()
{
    return QStringLiteral("The disk that holds the data folder %1 is full.")
        .arg(QDir::toNativeSeparators(sessionfix::dataFolder()));
}

} // namespace

class tst_fullDisk : public QObject {
    Q_OBJECT

    SmallDisk m_disk;
    QTemporaryDir m_out; // the export to import again, off the small disk

    QString lastShown() const
    {
        const QList<mDialog::Shown> &log = mDialog::shownLog();
        return log.isEmpty() ? QString() : log.last().text;
    }

    // The refusal of the moment: a full disk, a read-only folder or a read-only journal file.
    void refuse(const QString &cause, qint64 leave = 0)
    {
        if (cause == kFull) QVERIFY(m_disk.fill(leave));
        else if (cause == kReadOnlyJournal) QVERIFY(m_disk.readOnly(mSchema::kJournalFile));
        else if (cause == kReadOnlyNotes) QVERIFY(m_disk.readOnly(mSchema::kNotesFile));
        else QVERIFY(m_disk.readOnly());
    }
    // The login window's refresh timer run now.
    static void refreshLogin(wind_logn *w)
    {
        w->timr_updt()->stop();
        w->timr_updt_Action();
    }
    static QString tag(const QString &cause)
    {
        return cause == kFull              ? QStringLiteral("full disk")
               : cause == kReadOnlyJournal ? QStringLiteral("read-only journal file")
               : cause == kReadOnlyNotes   ? QStringLiteral("read-only notes file")
                                           : QStringLiteral("read-only");
    }

private slots:
    void initTestCase()
    {
        if (!m_disk.mount(sessionfix::dataFolder()))
            QSKIP(qPrintable(QStringLiteral("a small RAM-backed file system can't be mounted here (%1): "
                                            "it needs root or CAP_SYS_ADMIN")
                                 .arg(m_disk.error())));
        QVERIFY(m_out.isValid());
    }

    void cleanup()
    {
        m_disk.restore();
        end();
    }

    void journalWrites_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("told");
        const QString add = QStringLiteral("Failed to add the record to the database file bW7KkvJL.dat.");
        const QString update = QStringLiteral("Failed to update the database file bW7KkvJL.dat.");
        const QString remove = QStringLiteral("Failed to delete the record from the database file bW7KkvJL.dat.");
        for (const QString &cause : {kFull, readOnlyFolder(), kReadOnlyJournal}) {
            QTest::addRow("%s, new entry", qPrintable(tag(cause))) << "new" << cause << add;
            QTest::addRow("%s, edited entry", qPrintable(tag(cause))) << "edit" << cause << update;
            QTest::addRow("%s, deleted entry", qPrintable(tag(cause))) << "delete" << cause << remove;
        }
        // The entry's note can't go: the notes file is the one named, first.
        QTest::addRow("%s, deleted entry", qPrintable(tag(kReadOnlyNotes)))
            << "delete" << kReadOnlyNotes
            << QStringLiteral("Failed to delete the record from the database file bW7Knote.dat.");
    }

    // The editor's Save and the Delete button: the message with its cause, the
    // journal as it was, the editor still holding what was typed.
    void journalWrites()
    {
        QFETCH(QString, operation);
        QFETCH(QString, cause);
        QFETCH(QString, told);
        wind_main *w = start();
        QVERIFY(w);
        addEntry({.id = 5, .desc = "five"});
        exec(App()->path2Note(), "insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)",
             {1, QStringLiteral("its note"), kUser, 5, 0, mDatabase::today(), mDatabase::text(QStringLiteral("1.2"))});
        w->list_main->update();
        const QList<QStringList> before = entries();
        const QByteArray notes = testenv::readFile(App()->path2Note());

        if (operation == QLatin1String("edit")) {
            w->list_main->setListIndex(0);
            QTRY_VERIFY(w->btn_bar[0]->isEnabled());
            QTest::mouseClick(w->btn_bar[0], Qt::LeftButton);
            QCOMPARE(w->fld_entry->text(), QStringLiteral("five"));
        }
        if (operation != QLatin1String("delete")) {
            if (w->dbKey() == 0) w->fld_start[0]->setDate(QDate(2024, 3, 1)); // a whole date: stored at once
            w->fld_entry->end(false);
            QTest::keyClicks(w->fld_entry, " more");
            QTRY_VERIFY(w->btn_bar[2]->isEnabled());
        } else {
            w->list_main->setListIndex(0);
            QTRY_VERIFY(w->btn_bar[1]->isEnabled());
        }
        refuse(cause);
        if (QTest::currentTestFailed()) return;
        mDialog::resetLog();
        mDialog::queueAnswers({0}); // Yes, delete (the question may be off)
        QTest::mouseClick(w->btn_bar[operation == QLatin1String("delete") ? 1 : 2], Qt::LeftButton);
        // A delete that failed says that nothing went.
        QCOMPARE(lastShown(), told + QLatin1Char(' ') + cause
                                  + (operation == QLatin1String("delete") ? QStringLiteral(" Nothing was deleted.")
                                                                          : QString()));
        QCOMPARE(mDialog::beepCount(), 0);

        m_disk.restore();
        QCOMPARE(entries(), before);
        QCOMPARE(testenv::readFile(App()->path2Note()), notes);
        if (operation != QLatin1String("delete")) QVERIFY(w->fld_entry->text().endsWith(QStringLiteral(" more")));
    }

    // The writes of store modules that open their own database (a note, an
    // immunisation record, the account's password, enciphering, deletion and a
    // new account) hand the cause up to the window that tells it, and change nothing.
    void storeWritesHandTheCauseUp_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("cause");
        for (const QString &cause : {kFull, readOnlyFolder()})
            for (const char *write : {"note", "immunisation", "password", "encipher", "delete account", "new account"})
                QTest::addRow("%s, %s", write, qPrintable(tag(cause))) << QString::fromLatin1(write) << cause;
    }
    void storeWritesHandTheCauseUp()
    {
        QFETCH(QString, write);
        QFETCH(QString, cause);
        QVERIFY(start());
        addEntry({.id = 5});
        const QByteArray oldDigest = QCryptographicHash::hash("old", QCryptographicHash::Md5);
        exec(App()->path2User(), QStringLiteral("update logn set pwd=? where id=?"), {oldDigest, kUser});
        const auto stored = [] {
            return dbfix::texts(App()->path2Main(), QStringLiteral("select * from immu"))
                   + dbfix::texts(App()->path2Note(), QStringLiteral("select * from kvJL"))
                   + dbfix::texts(App()->path2Main(), QStringLiteral("select id, desc, hide from main"))
                   + dbfix::texts(App()->path2User(), QStringLiteral("select id, user, hide, hex(pwd) from logn"));
        };
        const QList<QStringList> before = stored();

        refuse(cause);
        if (QTest::currentTestFailed()) return;
        QString told = QStringLiteral("<none>");
        bool done = true;
        if (write == QLatin1String("note"))
            done = mNotes::add(App()->session(), 40, 5, QStringLiteral("a note"), mDatabase::today(), &told)
                   == mNotes::Result::Done;
        else if (write == QLatin1String("immunisation"))
            done =
                mImmunisations::insert(App()->session(), 5, {1, QStringLiteral("Influenza"), QDate(2024, 1, 1)}, &told);
        else if (write == QLatin1String("password"))
            done =
                App()->changePassword(kUser, oldDigest, QCryptographicHash::hash("new", QCryptographicHash::Md5), &told)
                == mAccount::Change::Done;
        else if (write == QLatin1String("encipher"))
            done = mAccount::setEncrypt(App()->accountFiles(), kUser, true, App()->userPwd(), nullptr, nullptr, &told)
                   == mAccount::Change::Done;
        else if (write == QLatin1String("delete account"))
            done = mAccount::remove(App()->accountFiles(), kUser, oldDigest, true, nullptr, &told)
                   == mAccount::Removal::Done;
        else
            done = mAccount::create(App()->accountFiles(),
                                    {QStringLiteral("Bo"), QStringLiteral("Ray"), QStringLiteral("bo"), QString(),
                                     oldDigest, QByteArray()},
                                    nullptr, nullptr, nullptr, &told)
                   == mAccount::Created::Done;
        QVERIFY(!done);
        QCOMPARE(told, cause);

        m_disk.restore();
        QCOMPARE(stored(), before);
    }

    void windowWrites_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("cause");
        for (const QString &cause : {kFull, readOnlyFolder()})
            for (const char *write : {"deleted category", "new note", "deleted note", "recovered password",
                                      "changed password", "encipher", "new account"})
                QTest::addRow("%s, %s", write, qPrintable(tag(cause))) << QString::fromLatin1(write) << cause;
    }

    // Deleting a category in the categories window, a note added in the notes editor or deleted by the notes
    // button ("Failed to add …", never "Failed to update …"; "Nothing was deleted."), the new password of the
    // login window's recovery or of Preferences, and enciphering: the message
    // with its cause (a full disk by the data folder it holds, once, in
    // words), the files as they were, the category still listed, the
    // recovery page still shown.
    void windowWrites()
    {
        QFETCH(QString, write);
        QFETCH(QString, cause);
        QVERIFY(start());
        addEntry({.id = 5, .clas = 101});
        addEntry({.id = 6}); // without a note
        exec(App()->path2Main(),
             QStringLiteral("insert into clas (id, name, ownr, vers) values (101, 'Diet', ?, '1.0')"), {kUser});
        const QByteArray oldDigest = QCryptographicHash::hash("old password", QCryptographicHash::Md5);
        exec(App()->path2User(), QStringLiteral("update logn set pwd=?, sask='Colour?', sans=? where id=?"),
             {oldDigest, QCryptographicHash::hash("blue", QCryptographicHash::Md5), kUser});
        exec(App()->path2Note(), "insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)",
             {1, QStringLiteral("its note"), kUser, 5, 0, mDatabase::today(), mDatabase::text(QStringLiteral("1.2"))});
        const auto stored = [] {
            return dbfix::texts(App()->path2Main(), QStringLiteral("select id, name, ownr from clas where ownr<>0"))
                   + dbfix::texts(App()->path2Main(), QStringLiteral("select id, clas from main"))
                   + dbfix::texts(App()->path2Note(), QStringLiteral("select id, main, desc from kvJL"))
                   + dbfix::texts(App()->path2User(), QStringLiteral("select id, hex(pwd) from logn"));
        };
        const QList<QStringList> before = stored();

        if (write == QLatin1String("deleted category")) {
            auto w = std::make_unique<wind_clas>();
            w->show();
            w->list_category->setListIndex(0);
            w->timr_updt_Action();
            QVERIFY(w->btn_bar[1]->isEnabled());
            refuse(cause);
            if (QTest::currentTestFailed()) return;
            mDialog::resetLog();
            mDialog::queueAnswers({0}); // Yes, delete
            w->btn_bar[1]->click();
            QCOMPARE(lastShown(), QStringLiteral("Failed to delete the record from the database file bW7KkvJL.dat. ")
                                      + cause + QStringLiteral(" Nothing was deleted."));
            QCOMPARE(w->list_category->rowCount(), 1);
            QCOMPARE(w->list_category->cell(0, 2), QStringLiteral("Diet"));
        } else if (write == QLatin1String("new note")) {
            App()->prefs()->setValue(QStringLiteral("mflg"), 0); // the editor closes without a question
            refuse(cause);
            if (QTest::currentTestFailed()) return;
            mDialog::resetLog();
            const auto armed = dialogDriver::whenShown<wind_note>([](wind_note *e) {
                QTest::keyClicks(e->fld_note, QStringLiteral("a new note"));
                e->timr_updt_Action();
                e->btn_bar[0]->click();
                e->close();
            });
            wind_note editor;
            editor.newNotes(6);
            QCOMPARE(lastShown(),
                     QStringLiteral("Failed to add the record to the database file bW7Knote.dat. ") + cause);
        } else if (write == QLatin1String("deleted note")) {
            wind_main *w = win();
            App()->prefs()->setValue(QStringLiteral("mflg"), 0);
            w->btn_note->update(5);
            QCOMPARE(w->btn_note->text(), QStringLiteral("Has Notes"));
            refuse(cause);
            if (QTest::currentTestFailed()) return;
            mDialog::resetLog();
            contextMenu::setChooser([](const QStringList &) { return int(rbc_bbtnNote::RowDelete); });
            w->btn_note->click();
            contextMenu::setChooser({});
            QCOMPARE(lastShown(), QStringLiteral("Failed to delete the record from the database file bW7Knote.dat. ")
                                      + cause + QStringLiteral(" Nothing was deleted."));
        } else if (write == QLatin1String("changed password")) {
            auto w = std::make_unique<wind_pref>();
            w->open();
            w->timr_updt_Action();
            const QString texts[] = {QStringLiteral("old password"), QStringLiteral("new password"),
                                     QStringLiteral("new password")};
            for (int i = 0; i < 3; ++i) w->fld_pass(i)->setText(texts[i]);
            testenv::fireTimer(w->timr_cpwd());
            QVERIFY(w->btn_cpwd()->isEnabled());
            refuse(cause);
            if (QTest::currentTestFailed()) return;
            mDialog::resetLog();
            w->btn_cpwd()->click();
            QCOMPARE(lastShown(), QStringLiteral("Your password was not changed. %1  Nothing was changed.")
                                      .arg(cause == kFull ? fullDataFolder() : cause));
        } else if (write == QLatin1String("encipher")) {
            refuse(cause);
            if (QTest::currentTestFailed()) return;
            mDialog::resetLog();
            App()->startEncrypt(true);
            QCOMPARE(lastShown(), QStringLiteral("Your entries and notes were not enciphered. %1  Nothing was changed.")
                                      .arg(cause == kFull ? fullDataFolder() : cause));
            QVERIFY(!App()->userEncrypt());
        } else if (write == QLatin1String("new account")) {
            end();
            auto *w = qobject_cast<wind_logn *>(App()->loginWindow());
            QVERIFY(w);
            const auto refresh = [w] { refreshLogin(w); };
            w->btn_login(2)->click();
            w->fld_new(0)->setText(QStringLiteral("Bo"));
            w->fld_new(1)->setText(QStringLiteral("Ray"));
            refresh();
            w->btn_new(0)->click();
            w->pop_sqry()->setChoice(3);
            const QString typed[] = {QStringLiteral("bo"), QStringLiteral("a password"), QStringLiteral("a password"),
                                     QStringLiteral("red")};
            w->fld_new(3)->setText(typed[0]);
            w->fld_newPass(0)->setText(typed[1]);
            w->fld_newPass(1)->setText(typed[2]);
            refresh();
            w->fld_new(6)->setText(typed[3]);
            refresh();
            QVERIFY(w->btn_new(2)->isEnabled());
            refuse(cause);
            if (QTest::currentTestFailed()) return;
            mDialog::resetLog();
            w->btn_new(2)->click();
            // Told once, in words, by the file or the folder of the refusal.
            QCOMPARE(mDialog::shownLog().size(), 1);
            QCOMPARE(lastShown(),
                     QStringLiteral("The new account was not stored in the file bW7Kuser.dat. %1  What you typed is kept.")
                         .arg(cause));
            // The pages as filled, for Finish once there is room.
            QCOMPARE(w->page_login()->currentIndex(), 2);
            QCOMPARE((QStringList{w->fld_new(0)->text(), w->fld_new(1)->text()}),
                     (QStringList{QStringLiteral("Bo"), QStringLiteral("Ray")}));
            QCOMPARE((QStringList{w->fld_new(3)->text(), w->fld_newPass(0)->text(), w->fld_newPass(1)->text(),
                                  w->fld_new(6)->text()}),
                     QStringList(std::begin(typed), std::end(typed)));
            QCOMPARE(w->pop_sqry()->currentIndex(), 3);
            refresh();
            QVERIFY(w->btn_new(2)->isEnabled());
            QCOMPARE(stored(), before);
            m_disk.restore();
            w->btn_new(2)->click();
            QCOMPARE(w->page_login()->currentIndex(), 0);
            QCOMPARE(dbfix::texts(App()->path2User(), QStringLiteral("select user, sask from logn where user='bo'")),
                     (QList<QStringList>{{QStringLiteral("bo"), w->pop_sqry()->itemText(3)}}));
            return;
        } else {
            end();
            auto *w = qobject_cast<wind_logn *>(App()->loginWindow());
            QVERIFY(w);
            const auto refresh = [w] { refreshLogin(w); };
            w->fld_user()->setEditText(QStringLiteral("ann"));
            refresh();
            w->btn_sqry(0)->click();
            w->fld_new(7)->setText(QStringLiteral("blue"));
            refresh();
            w->btn_sqry(1)->click();
            w->fld_chgPass(0)->setText(QStringLiteral("new password"));
            w->fld_chgPass(1)->setText(QStringLiteral("new password"));
            refresh();
            QVERIFY(w->btn_sqry(2)->isEnabled());
            refuse(cause);
            if (QTest::currentTestFailed()) return;
            mDialog::resetLog();
            w->btn_sqry(2)->click();
            QCOMPARE(lastShown(), QStringLiteral("Your password was not changed. %1  Nothing was changed.")
                                      .arg(cause == kFull ? fullDataFolder() : cause));
            QCOMPARE(mDialog::beepCount(), 2);
            QCOMPARE(w->page_login()->currentIndex(), 3);
        }

        m_disk.restore();
        QCOMPARE(stored(), before);
    }

    void startWithoutALock_data()
    {
        QTest::addColumn<QString>("folder");   // "read-only" or "full"
        QTest::addColumn<bool>("staleLock");   // a lock left by a copy that was killed
        QTest::addColumn<QString>("told");
        const QString readOnly = QStringLiteral("The data folder %1 is read-only.");
        // A full disk still opens the journal, saying that nothing can be saved.
        const QString full = QStringLiteral("The disk that holds the data folder %1 is full.");
        QTest::newRow("read-only, lock left by a crash") << "read-only" << true << readOnly;
        QTest::newRow("read-only, no lock") << "read-only" << false << readOnly;
        QTest::newRow("full disk") << "full" << false << full;
        QTest::newRow("full disk, lock left by a crash") << "full" << true << full;
    }
    // A start whose lock can't be made refuses to run, telling why: a second
    // copy would otherwise change the same files unguarded. A full disk takes
    // the lock without a new byte and runs.
    void startWithoutALock()
    {
        QFETCH(QString, folder);
        QFETCH(bool, staleLock);
        QFETCH(QString, told);
        QVERIFY(start());
        end();
        App()->close(); // this copy has quit: the starts below run in child processes
        const QString lock = sessionfix::dataFolder() + QLatin1Char('/') + kvJL_core::kLockFile;
        if (staleLock) dbfix::lockLeftByKilledCopy(lock);
        QCOMPARE(QFileInfo::exists(lock), staleLock);
        refuse(folder == QLatin1String("full") ? kFull : readOnlyFolder());
        if (QTest::currentTestFailed()) return;

        const QString shown = m_out.filePath(QStringLiteral("shown.txt"));
        QFile::remove(shown);
        const pid_t pid = ::fork();
        if (pid == 0) {
            mDialog::resetLog();
            App()->open();
            {
                QFile out(shown);
                if (out.open(QIODevice::WriteOnly))
                    for (const mDialog::Shown &s : mDialog::shownLog()) out.write(s.text.toUtf8() + '\n');
            }
            const bool fatal = App()->isFatal();
            App()->close();
            ::_exit(fatal ? 1 : 0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        m_disk.restore();
        QFile in(shown);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(in.readAll());
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), folder == QLatin1String("full") ? 0 : 1);
        QCOMPARE(log, told.arg(QDir::toNativeSeparators(sessionfix::dataFolder())) + QLatin1Char('\n'));
    }

    // An import that fits in memory but not on the disk fails as its commit
    // writes: the commit's own failure and its cause are told, never the
    // rollback after it, and the journal and the notes are as they were.
    void importWhoseCommitFillsTheDisk()
    {
        wind_main *w = start();
        QVERIFY(w);
        {
            mDatabase db(App()->path2Main());
            QVERIFY(db.connect());
            mTransaction t(db);
            QVERIFY(t.started());
            for (int i = 1; i <= 300; ++i)
                QVERIFY(db.insert(QStringLiteral("main"), {"id", "ownr", "desc", "sdat", "hide", "vers"},
                                  {i, kUser, QString(300, QChar('a' + i % 26)), "2024-01-01", 0, "1.2"}));
            QVERIFY(t.commit());
        }
        exec(App()->path2Note(),
             QStringLiteral(
                 "insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (40,'a note',?,5,0,'2024-05-01','1.2')"),
             {kUser});
        w->list_main->update();
        const QString file = exportfix::prepare(mExportText::CSV, m_out.path());
        exportfix::answerNext();
        w->list_main->exportRecords();
        QVERIFY(QFileInfo::exists(file));
        const QList<QStringList> before = entries();
        const QList<QStringList> notesBefore = dbfix::texts(App()->path2Note(), QStringLiteral("select * from kvJL"));

        // Room for the rollback journal of the pages the import changes, not
        // for the pages it adds.
        refuse(kFull, 48 * 1024);
        mDialog::resetLog();
        mSystemDialog::queue({true, file});
        QVERIFY(testmenu::choose(w, QStringLiteral("mi_file"), 4));
        // The import file and the full disk's folder named once each, the cause in words alone.
        QCOMPARE(lastShown(), QStringLiteral("The log entries of \"%1\" could not be imported. %2 Nothing was "
                                             "imported; the journal and the notes are as they were.")
                                  .arg(QFileInfo(file).fileName(), fullDataFolder()));
        QCOMPARE(mDialog::beepCount(), 0);

        m_disk.restore();
        QCOMPARE(entries(), before);
        QCOMPARE(dbfix::texts(App()->path2Note(), QStringLiteral("select * from kvJL")), notesBefore);
    }

    // The categories window's Import on a disk that fills: the full disk told
    // once, by the data folder, without the engine's words; no category added.
    void categoryImportOnAFullDisk()
    {
        QVERIFY(start());
        QByteArray bytes("table,clas\rid,ownr,name\r");
        for (int i = 1; i <= 600; ++i)
            bytes += QByteArray::number(500 + i) + ",17," + QByteArray(200, char('a' + i % 26)) + '\r';
        bytes += "table,end\r";
        const QString file = m_out.filePath(QStringLiteral("categories.csv"));
        testenv::writeFile(file, bytes);
        const QList<QStringList> before = dbfix::texts(App()->path2Main(), QStringLiteral("select * from clas"));
        wind_clas w;
        w.show();
        refuse(kFull, 48 * 1024);
        mDialog::resetLog();
        mSystemDialog::queue({true, file});
        QVERIFY(testmenu::choose(&w, QStringLiteral("mi_file"), 4));
        QCOMPARE(lastShown(), QStringLiteral("The categories of \"categories.csv\" could not be imported. %1 Nothing "
                                             "was imported.")
                                  .arg(fullDataFolder()));
        QCOMPARE(mDialog::beepCount(), 0);
        m_disk.restore();
        QCOMPARE(dbfix::texts(App()->path2Main(), QStringLiteral("select * from clas")), before);
    }
};

HALVORN_TEST_MAIN(tst_fullDisk)
#include "tst_fullDisk.moc"
