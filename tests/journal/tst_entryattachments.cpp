// A new user's journal entry with a note and an immunisation record made
// before its first save: both follow the entry while its description (and so
// the key it will get) changes, are found under its key once it is saved, and
// go with it when it is deleted; an abandoned new entry leaves nothing behind.
#include "JournalFixture.h"

#include "DialogDriver.h"
#include "controls/rbc_efldText.h"
#include "details/wind_immu.h"
#include "details/wind_note.h"
#include "dialogs/wind_srchText.h"
#include "records/rbc_cmboImmu.h"

#include <QPushButton>

using namespace jfix;

namespace {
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
    bool ran = false;
    const auto armed = dialogDriver::whenShown<wind_note>(
        [](wind_note *n) {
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
        },
        &ran);
    QCOMPARE(w->btn_note->text(), QString("Add Notes"));
    w->btn_note->click();
    QVERIFY(ran);
}

// Records the vaccine through the immunisation button.
void addImmunisation(wind_main *w)
{
    bool ran = false;
    const auto armed = dialogDriver::whenShown<wind_immu>(
        [](wind_immu *d) {
            d->cmb_immu->setCurrentIndex(d->cmb_immu->findText("Seasonal Influenza"));
            d->fld_idat[0]->enterDate(QDate(2024, 10, 1));
            d->timr_updt_Action();
            d->btn_bar[0]->click();
        },
        &ran);
    QVERIFY(w->btn_immu->isEnabled());
    w->btn_immu->click();
    QVERIFY(ran);
}
} // namespace

class tst_entryattachments : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { end(); }

    void followTheEntryToItsDeletion();
    void abandonedEntryLeavesNothing();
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

void tst_entryattachments::abandonedEntryLeavesNothing()
{
    wind_main *w = start();
    QVERIFY(w);
    newEntry(w, "Tetanus");
    addNote(w);
    addImmunisation(w);
    w->fld_entry->setText("Tetanus booster");
    pass(w);
    QCOMPARE(noteRows().size(), 1);
    QCOMPARE(immuRows().size(), 1);

    App()->prefs()->setValue("mflg", 0);
    w->btn_bar_Action(3); // Clear
    QVERIFY(entries().isEmpty());
    QVERIFY(noteRows().isEmpty());
    QVERIFY(immuRows().isEmpty());
    pass(w);
    QCOMPARE(w->btn_note->text(), QString("Add Notes"));
}

HALVORN_TEST_MAIN(tst_entryattachments)
#include "tst_entryattachments.moc"
