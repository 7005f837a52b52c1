// A new user's journal entry with a note and an immunisation record made
// before its first save: both follow the entry while its description (and so
// the key it will get) changes, are found under its key once it is saved, and
// go with it when it is deleted; an abandoned new entry leaves nothing behind;
// a program killed at any step of the save (or before it) comes back, in place
// or in a moved folder, with the entry and all of it or with what was filed
// under an entry of its own, never a note under a key no entry has.
#include "JournalFiling.h"
#include "JournalFixture.h"

#include "CrashFixture.h"
#include "DialogDriver.h"
#include "Settle.h"
#include "store/mPrefKeys.h"
#include "controls/rbc_efldText.h"
#include "details/wind_immu.h"
#include "details/wind_note.h"
#include "dialogs/wind_srchText.h"
#include "records/rbc_cmboImmu.h"

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>

using namespace jfix;

namespace {
// In a child: the `g_killAt`-th step the engine takes on a file (a write, a
// truncation, a removal: a journal's, a super-journal's, a database's) kills
// the process before it is taken.
int g_killAt = 0, g_steps = 0;
sqlite3_syscall_ptr g_saved[5] = {};
void stepTaken()
{
    if (++g_steps == g_killAt) ::raise(SIGKILL);
}
template <int I, class R, class... A> R counted(A... a)
{
    stepTaken();
    return reinterpret_cast<R (*)(A...)>(g_saved[I])(a...);
}
void killAtStep(int step)
{
    g_killAt = step;
    g_steps = 0;
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    const auto hook = [vfs](int i, const char *name, sqlite3_syscall_ptr mine) {
        g_saved[i] = vfs->xGetSystemCall(vfs, name);
        if (g_saved[i]) vfs->xSetSystemCall(vfs, name, mine);
    };
    hook(0, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&counted<0, ssize_t, int, const void *, size_t, off_t>));
    hook(1, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&counted<1, ssize_t, int, const void *, size_t, off_t>));
    hook(2, "write", reinterpret_cast<sqlite3_syscall_ptr>(&counted<2, ssize_t, int, const void *, size_t>));
    hook(3, "ftruncate", reinterpret_cast<sqlite3_syscall_ptr>(&counted<3, int, int, off_t>));
    hook(4, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&counted<4, int, const char *>));
}

// Puts the database files of folder `from` (with their journals) in place of
// those of folder `to`.
bool putFiles(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to)) return false;
    for (const QString &f : QDir(to).entryList({"*.dat*"}, QDir::Files | QDir::Hidden))
        if (!QFile::remove(to + "/" + f)) return false;
    for (const QString &f : QDir(from).entryList({"*.dat*"}, QDir::Files | QDir::Hidden))
        if (!QFile::copy(from + "/" + f, to + "/" + f)) return false;
    return true;
}

QList<QStringList> noteRows() { return dbfix::texts(App()->path2Note(), "select main, ownr, desc from kvJL"); }
QList<QStringList> immuRows() { return dbfix::texts(App()->path2Main(), "select id, ownr, name, dimm from immu"); }

// A new entry of the immunisation category described as `desc`.
void newEntry(wind_main *w, const QString &desc)
{
    w->fld_entry->setText(desc);
    typeDate(w->fld_start, QDate(2024, 10, 2));
    w->pop_class->setKey(2);
    pass(w);
}

// Adds a note through the notes button: typed, then "left" replaced by
// "right" through the editor's Find... and Replace, then saved.
void addNote(wind_main *w)
{
    fileNoteBy(w, [](wind_note *n) {
        QTest::keyClicks(n->fld_note, "Flu shot in the left arm");
        const auto dialog = dialogDriver::whenShown<wind_srchText>([](wind_srchText *d) {
            QTest::keyClicks(d->fld_srch[0], "LEFT");
            QTest::keyClicks(d->fld_srch[1], "right");
            d->timr_updt_Action();
            d->btn_bar[0]->click();
        });
        n->btn_srch[0]->click();
        n->timr_updt_Action();
        n->btn_srch[3]->click();
        n->timr_updt_Action();
        n->btn_bar[0]->click();
    });
}

// Records the vaccine through the immunisation button.
void addImmunisation(wind_main *w) { fileImmunisation(w, QStringLiteral("Seasonal Influenza"), QDate(2024, 10, 1)); }
} // namespace

class tst_entryattachments : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { end(); }

    void followTheEntryToItsDeletion();
    void abandonedEntryLeavesNothing_data();
    void abandonedEntryLeavesNothing();
    void killedAroundTheFirstSave_data();
    void killedAroundTheFirstSave();
    void clearKilledAtEveryStep();
    void anotherAccountsRecordUnderTheKey();
    void replacedJournalRecoversNothing_data();
    void replacedJournalRecoversNothing();
};

void tst_entryattachments::followTheEntryToItsDeletion()
{
    wind_main *w = start();
    QVERIFY(w);
    const QString first = "Flu sh", final = "Flu shot, autumn";
    const QString k1 = QString::number(App()->hash(first)), k2 = QString::number(App()->hash(final));

    newEntry(w, first);
    addNote(w);
    addImmunisation(w);
    QCOMPARE(noteRows(), (QList<QStringList>{{k1, "17", "Flu shot in the right arm"}}));
    QCOMPARE(immuRows(), (QList<QStringList>{{k1, "17", "Seasonal Influenza", "2024-10-01"}}));

    // The description changes before the first save: the key it will get moves,
    // and the buttons keep standing for what was made.
    w->fld_entry->setText(final);
    pass(w);
    QCOMPARE(w->attachKey(), App()->hash(final));
    QCOMPARE(w->btn_note->text(), QString("Has Notes"));

    QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
    QCOMPARE(entries("id, desc"), (QList<QStringList>{{k2, final}}));
    QCOMPARE(noteRows(), (QList<QStringList>{{k2, "17", "Flu shot in the right arm"}}));
    QCOMPARE(immuRows(), (QList<QStringList>{{k2, "17", "Seasonal Influenza", "2024-10-01"}}));
    pass(w);
    QCOMPARE(w->btn_note->text(), QString("Add Notes")); // the editor is empty again

    // Opened again, the entry shows its note.
    w->list_main->setListIndex(rowOf(w->list_main, k2.toInt()));
    w->btn_bar_Action(0);
    pass(w);
    QCOMPARE(w->btn_note->text(), QString("Has Notes"));

    // Deleting it (confirmed) takes the note and the immunisation record along.
    mDialog::queueAnswers({0});
    w->btn_bar_Action(1);
    QVERIFY(entries().isEmpty());
    QVERIFY(noteRows().isEmpty());
    QVERIFY(immuRows().isEmpty());
}

void tst_entryattachments::abandonedEntryLeavesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Clear") << "clear";
    QTest::newRow("another entry opened over it") << "edit";
    QTest::newRow("logged out") << "log out";
}

void tst_entryattachments::abandonedEntryLeavesNothing()
{
    QFETCH(QString, how);
    wind_main *w = start();
    QVERIFY(w);
    addEntry({.id = 5, .desc = "Measles"});
    w->list_main->update();
    newEntry(w, "Tetanus");
    addNote(w);
    addImmunisation(w);
    w->fld_entry->setText("Tetanus booster");
    pass(w);
    QCOMPARE(noteRows().size(), 1);
    QCOMPARE(immuRows().size(), 1);

    // Discarded without a question; what was filed for it goes at once, not
    // at some later refresh a kill may never reach.
    App()->prefs()->setValue("mflg", 0);
    if (how == "clear") {
        w->btn_bar_Action(3);
    } else if (how == "edit") {
        w->list_main->setListIndex(rowOf(w->list_main, 5));
        w->btn_bar_Action(0);
        QCOMPARE(w->fld_entry->text(), QString("Measles"));
    } else {
        w->close();
    }
    QCOMPARE(entries("id, desc"), (QList<QStringList>{{"5", "Measles"}}));
    QVERIFY(noteRows().isEmpty());
    QVERIFY(immuRows().isEmpty());
    if (how != "log out") {
        pass(w);
        QCOMPARE(w->btn_note->text(), QString("Add Notes"));
    }
}

void tst_entryattachments::killedAroundTheFirstSave_data()
{
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("filed"); // "note", "record", "both", or "two keys": both, under two descriptions' keys
    QTest::newRow("a note, restarted in place") << false << "note";
    QTest::newRow("a record, restarted in place") << false << "record";
    QTest::newRow("both, restarted in place") << false << "both";
    QTest::newRow("both, restarted with the data folder moved") << true << "both";
    QTest::newRow("both under two descriptions' keys, restarted in place") << false << "two keys";
}

void tst_entryattachments::killedAroundTheFirstSave()
{
    QFETCH(bool, moved);
    QFETCH(QString, filed);
    const bool note = filed != "record", record = filed != "note";
    const QString first = "Flu sh", second = "Flu shot", final = "Flu shot, autumn";
    const QString elsewhere = QDir::cleanPath(kvJL_core::documentsLocation() + "/../elsewhere");
    const QString kept = QDir::cleanPath(kvJL_core::documentsLocation() + "/../kept");
    const auto restoreFolder = qScopeGuard([&] {
        QDir(kept).removeRecursively();
        end();
        App()->prefs()->setValue(mPrefKeys::spth, QString());
        App()->close();
        QDir(elsewhere).removeRecursively();
    });
    // Step 0: killed with the note and the immunisation record filed, before
    // Save; step n: killed at the save's n-th step on the files. The last run
    // is the save that nothing cut short.
    for (int step = 0;; ++step) {
        // The note and the immunisation record are filed; the save is made
        // by a child of this process, killed at the step.
        wind_main *w = start();
        QVERIFY(w);
        newEntry(w, first);
        if (note) addNote(w);
        if (filed == "two keys") {
            w->fld_entry->setText(second);
            pass(w);
        }
        if (record) addImmunisation(w);
        if (filed == "two keys") QVERIFY(noteRows().value(0).value(0) != immuRows().value(0).value(0));
        w->fld_entry->setText(final);
        pass(w);
        const bool killed = crashfix::killedChild([&] {
            if (step == 0) return;
            killAtStep(step);
            QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
            if (g_steps < step) ::_exit(0); // the save ended before that step
        });
        // The files as the kill left them are kept, this process ends its
        // session (its editor lets go of the new entry), and the next start
        // opens the kept files, in place or in a moved folder.
        QVERIFY(putFiles(sessionfix::dataFolder(), kept));
        end();
        if (moved) {
            App()->prefs()->setValue(mPrefKeys::spth, elsewhere);
            App()->close();
            QVERIFY(QDir(sessionfix::dataFolder()).removeRecursively());
        }
        QVERIFY(putFiles(kept, moved ? elsewhere + "/Brondwick" : sessionfix::dataFolder()));
        mDialog::resetLog();
        App()->open();
        QVERIFY(!App()->isFatal());
        QCOMPARE(App()->path2Main().startsWith(elsewhere), moved);
        const QString at = QString(" (killed at step %1)").arg(step);
        if (step == 0) {
            // A login killed after its recovery was stored and before the person was told of it: the next
            // login tells it, and makes nothing more.
            QVERIFY(crashfix::killedChild([] { sessionfix::login(kUser); }));
            QCOMPARE(entries("desc"), QList<QStringList>{{wind_main::kLeftOverEntry}});
            QVERIFY(mDialog::shownLog().isEmpty());
            // The killed login was a run of its own: this one starts afresh after it.
            App()->close();
            App()->open();
            QVERIFY(!App()->isFatal());
        }
        sessionfix::login(kUser);
        w = win();
        QVERIFY(w);
        testenv::settle(); // the opening tells what it found

        // One entry, with the note and the immunisation record under its key:
        // the entry saved, or (killed before its commit) the one made for what
        // was filed, and the person told.
        const QList<QStringList> rows = entries("id, desc");
        const QString key = rows.value(0).value(0), desc = rows.value(0).value(1);
        const bool saved = desc == final;
        QStringList told;
        for (const mDialog::Shown &m : mDialog::shownLog()) told << m.text;
        QCOMPARE(QString::number(rows.size()) + at, "1" + at);
        QCOMPARE((saved ? final : wind_main::kLeftOverEntry) + at, desc + at);
        QCOMPARE(QString::number(told.size()) + at, QString(saved ? "0" : "1") + at);
        if (!saved) {
            // Dated by the immunisation (else the note), its dates uncertain, in its category.
            QCOMPARE(entries("sdat, dunk, clas"),
                     (QList<QStringList>{{record ? "2024-10-01" : mDatabase::today(), "1", record ? "2" : "0"}}));
            const QString what = note && record ? "its note and its immunization record"
                                 : note         ? "(its note)"
                                                : "(its immunization record)";
            QVERIFY2(told[0].contains(what), qPrintable(told[0]));
        }
        QCOMPARE(noteRows(), note ? (QList<QStringList>{{key, "17", "Flu shot in the right arm"}}) : QList<QStringList>{});
        QCOMPARE(immuRows(),
                 record ? (QList<QStringList>{{key, "17", "Seasonal Influenza", "2024-10-01"}}) : QList<QStringList>{});
        for (const QString &file : {App()->path2Main(), App()->path2Note()})
            QVERIFY(mDatabase::probe(file, mDatabase::Check::Full) == mDatabase::State::Ok);
        // Told once: the next login tells nothing more.
        if (!saved) {
            end();
            mDialog::resetLog();
            sessionfix::login(kUser);
            testenv::settle();
            QCOMPARE(mDialog::shownLog().size(), 0);
            QCOMPARE(entries("id").size(), 1);
            w = win();
        }
        if (!killed) {
            QVERIFY(saved);
            QVERIFY(step > 2); // every step of the save was cut short once
            break;
        }
        // Opened, the entry shows its note.
        QCOMPARE(w->list_main->rowCount(), 1);
        w->list_main->setListIndex(0);
        w->btn_bar_Action(0);
        pass(w);
        if (note) QCOMPARE(w->btn_note->text() + at, "Has Notes" + at);
        if (moved) {
            end();
            App()->prefs()->setValue(mPrefKeys::spth, QString());
            App()->close();
        }
    }
}

// A new entry given up with Clear, killed at every step of it: what was filed for it is all there as before
// the Clear (and so, at the next login, under an entry of its own, told) or all gone, and nothing is told.
void tst_entryattachments::clearKilledAtEveryStep()
{
    const QString kept = QDir::cleanPath(kvJL_core::documentsLocation() + "/../kept");
    const auto cleanUp = qScopeGuard([&] {
        QDir(kept).removeRecursively();
        end();
    });
    for (int step = 1;; ++step) {
        wind_main *w = start();
        QVERIFY(w);
        newEntry(w, "Tetanus");
        addNote(w);
        addImmunisation(w);
        App()->prefs()->setValue("mflg", 0);
        const bool killed = crashfix::killedChild([&] {
            killAtStep(step);
            w->btn_bar_Action(3);
            if (g_steps < step) ::_exit(0); // the Clear ended before that step
        });
        QVERIFY(putFiles(sessionfix::dataFolder(), kept));
        end();
        QVERIFY(putFiles(kept, sessionfix::dataFolder()));
        mDialog::resetLog();
        App()->open();
        QVERIFY(!App()->isFatal());
        sessionfix::login(kUser);
        testenv::settle();
        const QString at = QString(" (killed at step %1)").arg(step);
        const bool cleared = noteRows().isEmpty();
        if (cleared) {
            QCOMPARE(immuRows().size() + at.size(), at.size());
            QCOMPARE(entries("id").size() + at.size(), at.size());
            QCOMPARE(mDialog::shownLog().size() + at.size(), at.size());
        } else {
            // Killed before the Clear's commit: as if killed before it.
            QCOMPARE(entries("desc"), QList<QStringList>{{wind_main::kLeftOverEntry}});
            QCOMPARE(noteRows().size() + at.size(), 1 + at.size());
            QCOMPARE(immuRows().size() + at.size(), 1 + at.size());
            QCOMPARE(mDialog::shownLog().size() + at.size(), 1 + at.size());
        }
        if (!killed) {
            QVERIFY(cleared);
            QVERIFY(step > 2);
            break;
        }
    }
}

// Notes and immunisation records under no entry that the program did not record for a new entry (a journal
// put back from an older copy, another folder's journal moved in, the notes file kept): left exactly as they
// are at the next login, and nothing is told.
void tst_entryattachments::replacedJournalRecoversNothing_data()
{
    QTest::addColumn<bool>("older");
    QTest::newRow("an older copy of the journal") << true;
    QTest::newRow("another folder's journal") << false;
}

void tst_entryattachments::replacedJournalRecoversNothing()
{
    QFETCH(bool, older);
    const QString copy = QDir::cleanPath(kvJL_core::documentsLocation() + "/../journal.copy");
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(copy);
        end();
    });
    wind_main *w = start();
    QVERIFY(w);
    if (!older) {
        // Another folder's journal: an entry of its own, none of this one's.
        newEntry(w, "Measles");
        QVERIFY(w->saveEntry(true));
        end();
        QVERIFY(QFile::copy(App()->path2Main(), copy));
        w = start();
    } else {
        QVERIFY(QFile::copy(App()->path2Main(), copy));
    }
    // Entries saved with what was filed for them, after the copy was made.
    for (const QString &desc : {QStringLiteral("Tetanus"), QStringLiteral("Polio")}) {
        newEntry(w, desc);
        addNote(w);
        addImmunisation(w);
        QVERIFY(w->saveEntry(true));
    }
    const QList<QStringList> notes = noteRows();
    QCOMPARE(notes.size(), 2);
    end();
    QVERIFY(QFile::remove(App()->path2Main()) && QFile::copy(copy, App()->path2Main()));
    const QList<QStringList> before = entries();
    mDialog::resetLog();
    App()->open();
    QVERIFY(!App()->isFatal());
    sessionfix::login(kUser);
    testenv::settle();
    QCOMPARE(mDialog::shownLog().size(), 0);
    QCOMPARE(entries(), before);
    QCOMPARE(noteRows(), notes);
}

// Another account's immunisation record (and note) left under the key a description gives, with no entry
// there: this account's record for the same description goes under a key of its own, and its Save stores it.
void tst_entryattachments::anotherAccountsRecordUnderTheKey()
{
    wind_main *w = start();
    QVERIFY(w);
    const qint32 theirs = App()->hash("Flu shot");
    exec(App()->path2Main(), "insert into immu (id,ownr,immu,name,dimm) values (?,6,1,'flu','2024-09-09')", {theirs});
    exec(App()->path2Note(), "insert into kvJL (id,desc,ownr,main,hide) values (1,'theirs',6,?,0)", {theirs + 1});
    mDialog::resetLog();
    newEntry(w, "Flu shot");
    addNote(w);
    addImmunisation(w);
    QVERIFY(w->saveEntry(true));
    QVERIFY2(mDialog::shownLog().isEmpty(), qPrintable(mDialog::shownLog().value(0).text));
    const QString mine = QString::number(theirs + 2);
    QCOMPARE(entries("id, desc"), (QList<QStringList>{{mine, "Flu shot"}}));
    QCOMPARE(immuRows(), (QList<QStringList>{{QString::number(theirs), "6", "flu", "2024-09-09"},
                                             {mine, "17", "Seasonal Influenza", "2024-10-01"}}));
    QCOMPARE(dbfix::texts(App()->path2Note(), "select main, ownr from kvJL order by ownr"),
             (QList<QStringList>{{QString::number(theirs + 1), "6"}, {mine, "17"}}));
}

HALVORN_TEST_MAIN(tst_entryattachments)
#include "tst_entryattachments.moc"
