// An entry or a note that damage hides (its page's cell count lowered by one:
// a plain read passes over it without an error) is never taken for none by the
// journal window: opening or saving the entry, the notes button's face, the
// notes editor's open and its new note, the list's read, Search and a printout
// with notes are each told naming the damaged file, the file is marked, and
// nothing is written or loaded in its place.
#include "DialogDriver.h"
#include "JournalFixture.h"
#include "PageDamage.h"
#include "RecordingDevice.h"
#include "Settle.h"

#include "controls/contextMenu.h"
#include "controls/rbc_efldText.h"
#include "details/wind_note.h"
#include "dialogs/wind_srchMain.h"
#include "dialogs/wind_goto.h"
#include "controls/rbc_efldCore.h"
#include "journal/rbc_bbtnNote.h"
#include "print/rbc_prntCore.h"
#include "store/mDataFolder.h"
#include "store/mPrefKeys.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

using namespace jfix;

namespace {
// The entry that is the last row of `main`, and the entry whose note is the last row of `kvJL`.
constexpr qint32 kLastEntry = 900;
constexpr qint32 kNoted = 50;

enum class Step { Open, Save, NoteButton, NoteAdd, NoteOpen, ListRead, Search, Print };

void seed()
{
    addEntry({.id = 10, .desc = QStringLiteral("Knee pain")});
    addEntry({.id = kNoted, .desc = QStringLiteral("Flu shot")});
    addEntry({.id = kLastEntry, .desc = QStringLiteral("Slept badly"), .event = true,
              .edat = QStringLiteral("2024-03-09")});
    // Entry 10's note first: the noted entry's one note is the table's last row.
    for (const auto &[id, entry] : {std::pair{7, 10}, std::pair{8, kNoted}})
        exec(App()->path2Note(), "insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)",
             {id, QStringLiteral("note %1").arg(id), kUser, entry, 0, mDatabase::today(),
              mDatabase::text(QStringLiteral("1.2"))});
}

using pagedamage::bytesOf;
} // namespace

class TestHiddenEntries : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        rbc_prntCore::setSeam({});
        end();
    }

    void damageIsToldNeverTakenForNone_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("notes"); // the notes file is damaged, else the journal file
        QTest::addColumn<bool>("keepTime");
        const struct {
            const char *name;
            Step step;
            bool notes;
        } rows[] = {
            {"entry open", Step::Open, false},
            {"entry save", Step::Save, false},
            {"notes button", Step::NoteButton, true},
            {"new note", Step::NoteAdd, true},
            {"note open", Step::NoteOpen, true},
            {"list read", Step::ListRead, false},
            {"search", Step::Search, false},
            {"printout with notes", Step::Print, true},
        };
        for (const auto &r : rows)
            for (const bool keepTime : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(QLatin1String(r.name),
                                                                   keepTime ? QStringLiteral(", time put back")
                                                                            : QString())))
                    << int(r.step) << r.notes << keepTime;
    }
    void damageIsToldNeverTakenForNone()
    {
        QFETCH(int, step);
        QFETCH(bool, notes);
        QFETCH(bool, keepTime);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        rbc_listMain *list = w->list_main;
        list->completeRows();
        QCOMPARE(list->rowCount(), 3);
        const QString damaged = notes ? App()->path2Note() : App()->path2Main();
        const QStringList files{App()->path2Main(), App()->path2Note(), App()->path2User(), App()->path2Biod()};
        QList<QByteArray> before;
        const auto hide = [&] {
            pagedamage::hideLastRow(damaged, notes ? QStringLiteral("kvJL") : QStringLiteral("main"), keepTime);
            mDialog::resetLog();
            before = bytesOf(files);
        };

        switch (Step(step)) {
        case Step::Open: {
            hide();
            list->setListIndex(rowOf(list, kLastEntry));
            list->edit();
            // Nothing is loaded: no blank entry stands in the editor as the one opened.
            QCOMPARE(w->dbKey(), 0);
            QVERIFY(!w->isChanged());
            break;
        }
        case Step::Save: {
            list->setListIndex(rowOf(list, kLastEntry));
            list->edit();
            QCOMPARE(w->dbKey(), kLastEntry);
            hide();
            QTest::keyClicks(w->fld_entry, QStringLiteral(" again"));
            pass(w);
            // Neither Save writes: the row is not there to update, and no new entry takes its place.
            QVERIFY(!w->saveEntry(true));
            QVERIFY(!w->saveEntry(true));
            QCOMPARE(w->fld_entry->text(), QStringLiteral("Slept badly again"));
            QCOMPARE(w->dbKey(), kLastEntry);
            break;
        }
        case Step::NoteButton: {
            hide();
            w->btn_note->update(kNoted);
            QVERIFY(w->btn_note->text() != QStringLiteral("Add Notes"));
            QVERIFY(!w->btn_note->isEnabled());
            break;
        }
        case Step::NoteAdd:
        case Step::NoteOpen: {
            hide();
            // An editor that opens all the same gets a note typed and saved.
            const auto armed = dialogDriver::whenShown<wind_note>([](wind_note *e) {
                QTest::keyClicks(e->fld_note, QStringLiteral("a new note"));
                e->timr_updt_Action();
                e->btn_bar[0]->click();
                e->close();
            });
            wind_note editor;
            if (Step(step) == Step::NoteAdd) editor.newNotes(kNoted);
            else editor.showNotes(kNoted);
            break;
        }
        case Step::ListRead: {
            hide();
            list->update();
            list->completeRows();
            break;
        }
        case Step::Search: {
            hide();
            const auto armed = dialogDriver::whenShown<wind_srchMain>([](wind_srchMain *d) {
                d->pop_srch[0]->setCurrentIndex(0);
                d->fld_srch[0]->setText(QStringLiteral("Root canal"));
                d->btn_srch[0]->click();
            });
            list->search(0);
            break;
        }
        case Step::Print: {
            App()->prefs()->setValue(mPrefKeys::pnte, true);
            App()->prefs()->setValue(mPrefKeys::pbio, 0);
            // The hidden note is the only one: no other note's read passes over its page.
            exec(App()->path2Note(), "delete from kvJL where id=7");
            hide();
            RecordingDevice dev(612, 792);
            RecordingDevice::answerWith(&dev);
            list->print();
            QVERIFY(dev.drawn.isEmpty());
            break;
        }
        }
        QTest::qWait(0);
        QCoreApplication::processEvents();

        const QString told = QStringLiteral("%1: it is damaged.").arg(QFileInfo(damaged).fileName());
        const QString toldWhole = QStringLiteral("its records could not all be read from %1.").arg(QFileInfo(damaged).fileName());
        const QList<mDialog::Shown> shown = mDialog::shownLog();
        QVERIFY2(!shown.isEmpty(), "the damage is told");
        for (const mDialog::Shown &s : shown) {
            const QString message = s.text + QLatin1Char(' ') + s.info;
            QVERIFY2(message.contains(told) || message.contains(toldWhole), qPrintable(message));
        }
        QVERIFY(mDataFolder::isMarkedDamaged(damaged));
        const QList<QByteArray> after = bytesOf(files);
        for (qsizetype i = 0; i < files.size(); ++i) QVERIFY2(after[i] == before[i], qPrintable(files[i]));
    }

    // A press of the notes button whose face was decided before a file was lost (a row hidden, the journal removed
    // or cut short) opens no editor: the loss is told once, naming the file, and nothing is written.
    void notesButtonPressAfterTheFaceWasShown_data()
    {
        QTest::addColumn<QString>("which"); // journal, notes
        QTest::addColumn<QString>("how");   // hidden, hidden with the time put back, removed, cut short
        QTest::addColumn<bool>("edit");     // "Has Notes" > "Edit...", else "Add Notes"
        QTest::addColumn<QString>("told");
        const QString notes = QStringLiteral("Failed to read the database file bW7Knote.dat: it is damaged.");
        const QString journal = QStringLiteral("Failed to read the database file bW7KkvJL.dat: it is damaged.");
        for (const char *how : {"hidden", "hidden, time put back"}) {
            QTest::newRow(qPrintable(QStringLiteral("notes %1, add").arg(how))) << "notes" << how << false << notes;
            QTest::newRow(qPrintable(QStringLiteral("notes %1, edit").arg(how))) << "notes" << how << true << notes;
            QTest::newRow(qPrintable(QStringLiteral("journal %1, add").arg(how))) << "journal" << how << false << journal;
        }
        QTest::newRow("journal removed, add") << "journal" << "removed" << false
                                              << QStringLiteral("Failed to read the database file bW7KkvJL.dat: it "
                                                                "was moved or removed while Halvorn was running.");
        QTest::newRow("journal cut short, add") << "journal" << "cut short" << false << journal;
    }
    void notesButtonPressAfterTheFaceWasShown()
    {
        QFETCH(QString, which);
        QFETCH(QString, how);
        QFETCH(bool, edit);
        QFETCH(QString, told);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        w->timr_updt->stop();
        w->btn_note->update(edit ? kNoted : kLastEntry);
        QCOMPARE(w->btn_note->text(), edit ? QStringLiteral("Has Notes") : QStringLiteral("Add Notes"));
        w->btn_note->setEnabled(true);
        const bool isNotes = which == QLatin1String("notes");
        const QString file = isNotes ? App()->path2Note() : App()->path2Main();
        pagedamage::lose(file, isNotes ? QStringLiteral("kvJL") : QStringLiteral("main"), how);
        const QStringList files{App()->path2Main(), App()->path2Note(), App()->path2User(), App()->path2Biod()};
        const QList<QByteArray> before = bytesOf(files);
        mDialog::resetLog();
        // An editor that opens all the same gets a note typed and saved.
        bool opened = false;
        const auto armed = dialogDriver::whenShown<wind_note>([&opened](wind_note *e) {
            opened = true;
            QTest::keyClicks(e->fld_note, QStringLiteral("a new note"));
            e->timr_updt_Action();
            e->btn_bar[0]->click();
            e->close();
        });
        contextMenu::setChooser([](const QStringList &) { return int(rbc_bbtnNote::RowEdit); });
        w->btn_note->click();
        contextMenu::setChooser({});
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QStringList shown;
        for (const mDialog::Shown &m : mDialog::shownLog()) shown << m.text;
        QCOMPARE(shown, QStringList{told});
        QVERIFY(bytesOf(files) == before);
        QCOMPARE(mDataFolder::isMarkedDamaged(file), how != QLatin1String("removed"));
        mDataFolder::clearDamaged(file);
    }

    // Search and Go To over a list read whole before a row of the journal was hidden: the step tells the damage
    // once (no refresh after it tells it again) and the row it found stays selected.
    void searchAndGoToOverALaterDamage_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("keepTime");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("info");
        const QString damaged = QStringLiteral("The journal file is damaged: its records could not all be read from "
                                               "bW7KkvJL.dat. ");
        const QString searched = damaged + QStringLiteral("The search went only through the 2 entries that could be read.");
        for (const bool keepTime : {false, true}) {
            const char *how = keepTime ? ", time put back" : "";
            QTest::addRow("search finds a row%s", how) << "Flu" << keepTime << "Database Error" << searched << "";
            QTest::addRow("search finds none%s", how) << "Root" << keepTime << "Find"
                                                      << "No entry found that starts with \"Root\"." << searched;
            // Line 3 was the hidden entry's: the last line the file gives is selected, and stays.
            QTest::addRow("go to line 3%s", how) << "go to" << keepTime << "Database Error"
                                                 << damaged + QStringLiteral("The list shows only the 2 entries that "
                                                                             "could be read.")
                                                 << "";
        }
    }
    void searchAndGoToOverALaterDamage()
    {
        QFETCH(QString, step);
        QFETCH(bool, keepTime);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        list->completeRows();
        QCOMPARE(list->rowCount(), 3);
        const QStringList files{App()->path2Main(), App()->path2Note()};
        pagedamage::hideLastRow(App()->path2Main(), QStringLiteral("main"), keepTime);
        const QList<QByteArray> before = bytesOf(files);
        mDialog::resetLog();
        const bool goTo = step == QLatin1String("go to");
        qint32 found = 0;
        if (goTo) {
            const auto armed = dialogDriver::whenShown<wind_goto>([](wind_goto *d) {
                d->fld_goto->setText(QStringLiteral("3"));
                d->btn_bar[0]->click();
            });
            list->jumpTo();
            QCOMPARE(list->listIndex(), 1);
            found = list->getKey();
        } else {
            const auto armed = dialogDriver::whenShown<wind_srchMain>([step](wind_srchMain *d) {
                d->pop_srch[0]->setCurrentIndex(0);
                d->fld_srch[0]->setText(step);
                d->btn_srch[0]->click();
            });
            list->search(0);
            if (step == QLatin1String("Flu")) {
                found = kNoted;
                QCOMPARE(list->getKey(), found);
            } else {
                QCOMPARE(list->listIndex(), -1);
            }
        }
        // The refreshes that follow: the window's timer, its activation.
        for (int i = 0; i < 3; ++i) {
            testenv::settle();
            if (w->timr_updt->isActive()) testenv::fireTimer(w->timr_updt);
            list->refresh();
        }
        testenv::settle();
        QCOMPARE(list->rowCount(), 2);
        if (found != 0) QCOMPARE(list->getKey(), found);
        else QCOMPARE(list->listIndex(), -1);
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown &shown = mDialog::shownLog().first();
        QTEST(shown.title, "title");
        QTEST(shown.text, "told");
        QTEST(shown.info, "info");
        QVERIFY(mDataFolder::isMarkedDamaged(App()->path2Main()));
        QVERIFY(bytesOf(files) == before);
        mDataFolder::clearDamaged(App()->path2Main());
    }
};

HALVORN_TEST_MAIN(TestHiddenEntries)
#include "tst_hiddenEntries.moc"
