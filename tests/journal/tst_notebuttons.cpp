// The editor's notes and immunisation buttons on a window that answers them
// as the journal window does: the notes button's faces, its editor and its
// confirmed delete by entry key and owner; the immunisation button's dialog
// and delete; and records made for a new entry following it while its
// predicted key moves: moved at its first save, removed when it is abandoned.
#include "../details/DetailsFixture.h"
#include "Menus.h"

#include "controls/rbc_efldDate.h"
#include "controls/rbc_efldText.h"
#include "details/wind_immu.h"
#include "details/wind_note.h"
#include "journal/rbc_bbtnImmu.h"
#include "journal/rbc_bbtnNote.h"
#include "records/rbc_cmboImmu.h"
#include "records/rbc_windData.h"
#include "store/mDatabase.h"
#include "store/mJournal.h"

#include <QPushButton>

using namespace detailsfix;

namespace {
class EntryWindow : public rbc_windData {
public:
    rbc_bbtnNote *btn_note;
    rbc_bbtnImmu *btn_immu;
    bool newEntry = true;

    EntryWindow()
    {
        auto *body = new QWidget(this);
        btn_note = new rbc_bbtnNote(body);
        btn_immu = new rbc_bbtnImmu(body);
        btn_immu->move(0, 30);
        btn_immu->setEnabled(true);
        setCentralWidget(body);
        btn_note->on_confirmDelete.bind(this, &EntryWindow::btn_note_confirmDelete);
        btn_note->on_entryNew.bind(this, &EntryWindow::entryNew);
        btn_immu->on_entryNew.bind(this, &EntryWindow::entryNew);
    }
    bool btn_note_confirmDelete() { return dbConfirm(ConfirmDeleteNotes); }
    bool entryNew() { return newEntry; }
    // The refresh pass: both buttons get the entry's key.
    void refresh(qint32 key)
    {
        btn_note->update(key);
        btn_immu->update(key);
    }
};

QString face(const rbc_bbtnNote *b)
{
    const QStringList rows = b->menuRows();
    return rows.isEmpty() ? b->text() : b->text() + " [" + rows.join('|') + "] " + QString::number(b->menuRow());
}

// Presses the notes button, picking `row` from its menu when it has one, and
// runs act on the notes editor when one opens; true when one opened.
bool pressNote(EntryWindow &w, int row, const std::function<void(wind_note *)> &act = {})
{
    contextMenu::setChooser([row](const QStringList &) { return row; });
    bool ran = false;
    const auto armed = dialogDriver::whenShown<wind_note>(
        act ? act : [](wind_note *n) { n->close(); }, &ran);
    w.btn_note->click();
    contextMenu::setChooser({});
    return ran;
}

// Writes a note in the editor and saves it.
void writeNote(wind_note *n)
{
    n->fld_note->selectAll();
    QTest::keyClicks(n->fld_note, "sore arm");
    n->timr_updt_Action();
    n->btn_bar[0]->click();
}

// Presses the immunisation button and saves MMR in its dialog; the shown vaccine.
QString pressImmu(EntryWindow &w, bool save = true)
{
    QString shown;
    const auto armed = dialogDriver::whenShown<wind_immu>([&](wind_immu *d) {
        shown = d->cmb_immu->currentText();
        if (!save) {
            d->close();
            return;
        }
        d->cmb_immu->setCurrentIndex(d->cmb_immu->findText("MMR"));
        d->fld_idat[0]->setDate(QDate(2021, 3, 4)); // a whole date: stored at once
        d->timr_updt_Action();
        d->btn_bar[0]->click();
    });
    w.btn_immu->click();
    return shown;
}

// A new entry's first save under `key`, with what was filed for it.
bool firstSave(qint32 key, const mJournal::Filed &filed)
{
    mDatabase db(::App()->path2Main());
    mJournal::AddFailure why = mJournal::AddFailure::None;
    return db.connect()
           && mJournal::addEntry(db, ::App()->session(), key, {"id", "ownr", "desc"}, {key, kOwner, "new entry"},
                                 filed, why);
}
} // namespace

class tst_notebuttons : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { start(); }
    void init()
    {
        freshCase();
        w = std::make_unique<EntryWindow>();
        w->show();
    }
    void cleanup() { w.reset(); }

    void noteFaces_data();
    void noteFaces();
    void addAndEditNote();
    void deleteNote_data();
    void deleteNote();
    void immunisationButton();
    void recordsFollowTheNewEntry_data();
    void recordsFollowTheNewEntry();
    void firstSaveRefused();

private:
    std::unique_ptr<EntryWindow> w;
};

void tst_notebuttons::noteFaces_data()
{
    QTest::addColumn<QStringList>("notes"); // "owner entry" of each note
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("face");
    const QString has = "Has Notes [Edit...|Delete...] -1";
    QTest::newRow("key 0") << QStringList{"5 0"} << 0 << "Add Notes";
    QTest::newRow("no note") << QStringList{"5 8"} << 7 << "Add Notes";
    QTest::newRow("one note") << QStringList{"5 7"} << 7 << has;
    QTest::newRow("two notes") << QStringList{"5 7", "5 7"} << 7 << has;
    QTest::newRow("another account's note") << QStringList{"9 7"} << 7 << "Add Notes";
}

void tst_notebuttons::noteFaces()
{
    QFETCH(QStringList, notes);
    QCOMPARE(face(w->btn_note), QString("Notes..."));
    int id = 1;
    for (const QString &n : notes)
        addNote(id++, n.section(' ', 1).toInt(), "text", false, n.section(' ', 0, 0).toInt());
    w->refresh(7);
    w->refresh(0);
    QFETCH(int, key);
    w->btn_note->update(key);
    QTEST(face(w->btn_note), "face");
}

void tst_notebuttons::addAndEditNote()
{
    w->newEntry = false;
    // A press before the first update opens nothing, then shows the face of the key.
    QVERIFY(!pressNote(*w, -1));
    QCOMPARE(face(w->btn_note), QString("Add Notes"));

    w->refresh(7);
    QVERIFY(pressNote(*w, -1, writeNote));
    QCOMPARE(notes(), QStringList{"7 5 sore arm 0"});
    QCOMPARE(face(w->btn_note), QString("Has Notes [Edit...|Delete...] -1"));

    QString shown;
    QVERIFY(pressNote(*w, 0, [&](wind_note *n) {
        shown = n->fld_note->toPlainText();
        n->close();
    }));
    QCOMPARE(shown, QString("sore arm"));
    // Dismissing the menu does nothing.
    QVERIFY(!pressNote(*w, -1));
    QCOMPARE(w->btn_note->heldKey(), 0);
}

void tst_notebuttons::deleteNote_data()
{
    QTest::addColumn<int>("mflg");
    QTest::addColumn<QList<int>>("answers"); // 0 Yes, 1 Cancel
    QTest::addColumn<bool>("twoNotes");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("after"); // "ownr desc"
    QTest::addColumn<QString>("face");
    const QString has = "Has Notes [Edit...|Delete...] -1";
    QTest::newRow("asked, Yes") << 7 << QList<int>{0} << false << 1 << QStringList{"9 theirs"} << "Add Notes";
    QTest::newRow("asked, Cancel") << 7 << QList<int>{1} << false << 1 << QStringList{"5 mine", "9 theirs"} << has;
    QTest::newRow("bit off: no question") << 3 << QList<int>{} << false << 0 << QStringList{"9 theirs"} << "Add Notes";
    QTest::newRow("two notes: neither deleted")
        << 3 << QList<int>{} << true << 0 << QStringList{"5 mine", "5 mine", "9 theirs"} << has;
}

void tst_notebuttons::deleteNote()
{
    QFETCH(int, mflg);
    QFETCH(QList<int>, answers);
    QFETCH(bool, twoNotes);
    ::App()->prefs()->setValue("mflg", mflg);
    mDialog::queueAnswers(answers);
    addNote(3, 7, "mine");
    addNote(3, 7, "theirs", false, kOther);
    if (twoNotes) addNote(4, 7, "mine");
    w->newEntry = false;
    w->refresh(7);
    QVERIFY(!pressNote(*w, 1));
    QTEST(int(mDialog::shownLog().size()), "asked");
    if (!mDialog::shownLog().isEmpty())
        QCOMPARE(mDialog::shownLog().first().text, QString("Are you sure you want to delete this log's notes?"));
    QTEST(notes("ownr, desc"), "after");
    QTEST(face(w->btn_note), "face");
}

void tst_notebuttons::immunisationButton()
{
    w->newEntry = false;
    addImmu(7, 2, "H1N1", "2020-10-10");
    addImmu(9, 2, "theirs", "2020-10-10", kOther);
    // Each press is a new dialog loading the record of the last key given.
    w->refresh(7);
    QCOMPARE(pressImmu(*w, false), QString("H1N1"));
    w->refresh(8);
    QCOMPARE(pressImmu(*w), QString());
    w->refresh(7);
    QCOMPARE(pressImmu(*w, false), QString("H1N1"));
    w->refresh(0);
    QCOMPARE(pressImmu(*w, false), QString());
    QCOMPARE(immus("id, ownr, name"), (QStringList{"7 5 H1N1", "8 5 MMR", "9 9 theirs"}));

    // Delete removes only the account's record of the key.
    w->refresh(8);
    w->btn_immu->deleteRecord();
    w->btn_immu->deleteRecord();
    w->refresh(9);
    w->btn_immu->deleteRecord();
    QCOMPARE(immus("id, ownr, name"), (QStringList{"7 5 H1N1", "9 9 theirs"}));
}

void tst_notebuttons::recordsFollowTheNewEntry_data()
{
    QTest::addColumn<QString>("fate");
    QTest::addColumn<QStringList>("notes"); // "main ownr" afterwards
    QTest::addColumn<QStringList>("immus"); // "id ownr"
    const QStringList theirNote{"11 9"}, theirImmu{"50 9"};
    QTest::newRow("saved") << "saved" << QStringList{"11 9", "13 5"} << QStringList{"13 5", "50 9"};
    QTest::newRow("abandoned") << "abandoned" << theirNote << theirImmu;
    QTest::newRow("another entry loaded over it") << "loaded" << theirNote << theirImmu;
}

void tst_notebuttons::recordsFollowTheNewEntry()
{
    addNote(1, 11, "theirs", false, kOther);
    addImmu(50, 1, "theirs", "2000-01-01", kOther);
    // A new entry predicted to get key 11 gets a note and an immunisation record.
    w->refresh(11);
    QVERIFY(pressNote(*w, -1, writeNote));
    pressImmu(*w);
    QCOMPARE(notes("main, ownr"), (QStringList{"11 5", "11 9"}));
    QCOMPARE(immus("id, ownr"), (QStringList{"11 5", "50 9"}));

    // The description changes: the records stay where they were filed, and the
    // buttons keep standing for them.
    w->refresh(13);
    QCOMPARE(w->btn_note->heldKey(), 11);
    QCOMPARE(w->btn_immu->heldKey(), 11);
    QCOMPARE(face(w->btn_note), QString("Has Notes [Edit...|Delete...] -1"));

    QFETCH(QString, fate);
    if (fate == "saved") {
        // The entry's first save files them under its key with it.
        QVERIFY(firstSave(13, {w->btn_note->heldKey(), w->btn_immu->heldKey()}));
        w->btn_note->entrySaved(13);
        w->btn_immu->entrySaved(13);
        w->refresh(14); // the editor is cleared for the next new entry
        QCOMPARE(face(w->btn_note), QString("Add Notes"));
        w->newEntry = false;
        w->refresh(13); // the saved entry, opened again
        QCOMPARE(face(w->btn_note), QString("Has Notes [Edit...|Delete...] -1"));
    } else if (fate == "abandoned") {
        w->btn_note->deleteRecord();
        w->btn_immu->deleteRecord();
    } else {
        w->newEntry = false;
        w->refresh(40);
    }
    QCOMPARE(w->btn_note->heldKey(), 0);
    QCOMPARE(w->btn_immu->heldKey(), 0);
    QTEST(notes("main, ownr"), "notes");
    QTEST(immus("id, ownr"), "immus");
    QVERIFY(mDialog::shownLog().isEmpty());
}

void tst_notebuttons::firstSaveRefused()
{
    // The record can't go under the entry's key (another account's has it):
    // the entry isn't stored either, and the record stays held where it was.
    w->refresh(20);
    pressImmu(*w);
    addImmu(21, 1, "theirs", "2000-01-01", kOther);
    QVERIFY(!firstSave(21, {0, w->btn_immu->heldKey()}));
    QCOMPARE(w->btn_immu->heldKey(), 20);
    QVERIFY(dbfix::texts(::App()->path2Main(), "select id from main where id=21").isEmpty());
    QCOMPARE(immus("id, ownr, name"), (QStringList{"20 5 MMR", "21 9 theirs"}));
}

HALVORN_TEST_MAIN_APP(tst_notebuttons, detailsfix::App)
#include "tst_notebuttons.moc"
