// The journal window as a person uses it: logging in opens it; entries are
// added, loaded, changed, dragged and deleted through the editor, the button
// bar and the list; the rows they write; the list's cells and colours; the
// refresh pass; the stop-date check; failures that keep the editor; logging out.
#include "JournalFixture.h"
#include "JournalFiling.h"
#include "Menus.h"
#include "Settle.h"

#include "accounts/rbc_cmboLogn.h"
#include "accounts/wind_logn.h"
#include "controls/rbc_efldPass.h"
#include "core/mCipherAlert.h"

#include <QAction>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>

using namespace jfix;

namespace {
// The application with a cipher that can be made to fail.
class JournalApp : public kvJL_logn {
public:
    using kvJL_logn::kvJL_logn;
    // While this is false the cipher works as in the base class. failedSaveKeepsEditor sets it
    // once its stored row is written and loaded, and init() clears it before every test row,
    // because the application object and this flag outlive a single test.
    bool failCipher = false;
    QString encryptData(const QString &text, const QByteArray &key, bool encrypt, bool *ok = nullptr) override
    {
        if (!failCipher) return kvJL_logn::encryptData(text, key, encrypt, ok);
        if (ok) *ok = false;
        // A failure has two forms. A caller that passes `ok` gets false and an empty string. A
        // caller without it gets the word "Fail", which is the text undecipherableText expects in
        // the list's cell.
        return ok ? QString() : QStringLiteral("Fail");
    }
};
// The cast is unchecked. It holds because the main macro at the end of the file names JournalApp
// as the application class; with another class there, every use of failCipher would be undefined
// behaviour.
JournalApp *app() { return static_cast<JournalApp *>(App()); }

// Read once, before main runs, so today() has to work without an application object. Tests compare
// it with dates the window writes later, which means that a run has to begin and end on the same
// day.
const QString kToday = mDatabase::today();
// The key of the entries "Flu shot": the hash of the text, in every journal.
constexpr qint32 kFluShot = 1131334094;
// A fixed day in the past. An Event that starts here can take today as its stop date and still end
// after it starts, which the "no stop, start past" row of stopDateCheck relies on.
const QDate kStart(2024, 3, 1);

// The enabled state of the refresh pass's controls, as a text.
QString enabling(wind_main *w)
{
    // The names come out in the order of the list below, parted by blanks, and the tests compare
    // the whole string. An expected text therefore has to follow that order: "delete save clear
    // note immu" matches, while "save delete" would not. Reordering the list means changing every
    // expected text.
    QStringList on;
    const QList<QPair<const char *, QWidget *>> controls{
        {"edit", w->btn_bar[0]}, {"delete", w->btn_bar[1]}, {"save", w->btn_bar[2]},      {"clear", w->btn_bar[3]},
        {"note", w->btn_note},   {"immu", w->btn_immu},     {"ongoing", w->chk_dateCont}, {"stop", w->fld_stop[0]}};
    // Qt's isEnabled() is also false when a parent widget is disabled, so a name is left out in
    // that case too. The stop date is judged by its first part alone.
    for (const auto &c : controls)
        if (c.second->isEnabled()) on << QLatin1String(c.first);
    return on.join(QLatin1Char(' '));
}

// Fills a new entry: description, start date, type, and for an Event its end.
void fillEntry(wind_main *w, const QString &desc, bool event = false, bool ongoing = false, const QDate &stop = {},
               const QDate &start = kStart)
{
    // The order of the steps matters. The "Ongoing" box and the stop date become enabled once the
    // refresh pass has seen the Event type, so the type is clicked and a pass is run before either
    // of them is touched. The last pass lets the buttons follow what was filled in.
    w->fld_entry->setText(desc);
    typeDate(w->fld_start, start);
    w->rb_type[event ? 1 : 0]->click();
    pass(w);
    // A click() on a disabled Qt button does nothing and reports nothing, so without the pass
    // above the box would quietly stay unchecked.
    if (event && ongoing) w->chk_dateCont->click();
    // An Event that is neither ongoing nor given a valid stop date is left with empty stop parts
    // on purpose. stopDateCheck uses this for its "no stop" rows.
    if (event && !ongoing && stop.isValid()) typeDate(w->fld_stop, stop);
    pass(w);
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a `_data` partner
// once for each of its rows. Most tests log in anew through start(), fill the data folder with
// addEntry() or exec(), call the list's update() so that it reads those rows, and run pass() where
// they need the enabling to be current. Some leave that pass to the window's timer, to check the
// path a person takes.
class TestJournal : public QObject {
    Q_OBJECT

private slots:
    // The visible columns fill the list from its left edge: 60%, 10%, 10%, 20%
    // where there is room (columnWidths); at the first size the entries give way.
    void visibleColumnsFillTheList()
    {
        wind_main *w = jfix::start();
        QVERIFY(w);
        w->show();
        auto *l = w->findChild<rbc_listMain *>(QStringLiteral("list_main"));
        QVERIFY(l);
        // With columns 0, 1, 2 and 7 hidden, 3 to 6 are what the person sees. The checks below
        // therefore take column 3 as the left edge and column 6 as the right one.
        for (const int c : {0, 1, 2, 7}) QVERIFY(l->isColumnHidden(c));
        QCOMPARE(l->header()->sectionViewportPosition(3), 0);
        const int room = l->viewport()->width();
        // 60% is an upper bound here, not the expected width: at the first size the other columns
        // may need more than their share, and this column pays for it.
        QVERIFY(l->columnWidth(3) > 0 && l->columnWidth(3) <= room * 60 / 100);
        // The left edge of the last visible column plus its width has to equal the viewport's
        // width exactly, so neither a gap nor a horizontal overflow passes.
        QCOMPARE(l->header()->sectionViewportPosition(6) + l->columnWidth(6), room);
        jfix::end();
    }

    // Runs before every test row. Without it, a test that left the cipher failing, or that stopped
    // at a failed check, would break the enciphering tests after it.
    void init() { app()->failCipher = false; }
    void cleanupTestCase() { end(); }

    void opening_data()
    {
        QTest::addColumn<QString>("pnom");
        QTest::addColumn<QString>("mnom");
        QTest::addColumn<QString>("snom");
        QTest::addColumn<QString>("title");
        QTest::newRow("full name") << "Ann"
                                   << "B"
                                   << "Lee"
                                   << "Ann B Lee's Health Journal";
        QTest::newRow("given name") << "Ann"
                                    << ""
                                    << ""
                                    << "Ann's Health Journal";
        QTest::newRow("no name") << ""
                                 << ""
                                 << ""
                                 << "Halvorn Health Journal";
    }
    void opening()
    {
        QFETCH(QString, pnom);
        QFETCH(QString, mnom);
        QFETCH(QString, snom);
        QFETCH(QString, title);
        // A session that ended with "Private" checked: the next one starts with "All".
        mi_view(0)->setCheckable(true);
        // An action has to be checkable before it can hold a check mark. Both steps come before
        // start(), as the test is about what a new session does with a mark left from the one
        // before.
        mi_view(0)->setChecked(true);
        wind_main *w = start({pnom, mnom, snom});
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("wind_main"));
        QCOMPARE(w->windowTitle(), title);
        QVERIFY(w->isVisible());
        QVERIFY(w->rb_type[0]->isChecked());
        QVERIFY(w->fld_entry->text().isEmpty());
        QCOMPARE(w->dbKey(), 0);
        QVERIFY(!w->isChanged());
        // Exactly the item at index 3 may be checked: the mark set on item 0 above has to be gone,
        // and it may not have moved to 1 or 2.
        for (int i = 0; i < 4; ++i) QCOMPARE(mi_view(i)->isChecked(), i == 3);
        // The notes button starts out enabled, and the first pass turns it off because the editor
        // holds nothing that a note could belong to. Comparing before and after shows that the
        // pass does this and not the construction of the window.
        QCOMPARE(enabling(w), QStringLiteral("note")); // before the first pass
        QVERIFY(w->timr_updt->isActive());
        pass(w);
        QCOMPARE(enabling(w), QString());
        QVERIFY(w->minimumSize().width() == 640);
    }

    // Typing, clicking and waiting for the refresh as a person would.
    void aPersonKeepsAJournal()
    {
        wind_main *w = start();
        QVERIFY(w);
        QTest::keyClicks(w->fld_entry, "Dentist");
        // No pass() is called in this test. QTRY_VERIFY keeps the event loop running until the
        // window's own timer has enabled the button, so the timer is tested along with the rest.
        QTRY_VERIFY(w->btn_bar[2]->isEnabled());
        QVERIFY(w->btn_bar[3]->isEnabled());
        // No start date typed: the first Save shows today's in its parts, the next stores it.
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QVERIFY(entries().isEmpty());
        // The first Save stored nothing but wrote today into the parts. hasDate() below shows that
        // the field now counts as filled, which is what lets the second Save go through.
        QCOMPARE(w->fld_start[0]->getDate().toString(Qt::ISODate), kToday);
        QVERIFY(w->fld_start[0]->hasDate());
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QCOMPARE(w->list_main->rowCount(), 1);
        QCOMPARE(w->list_main->cell(0, rbc_listMain::ColDesc), QStringLiteral("Dentist"));
        QVERIFY(w->fld_entry->text().isEmpty());
        // The key of a new entry is the hash of its description at the first save. It is kept in a
        // variable because it must stay the same after the text changes further down.
        const qint32 key = App()->hash("Dentist");
        QCOMPARE(entries("id,desc,ownr"), (QList<QStringList>{{QString::number(key), "Dentist", "17"}}));

        // Load it, change it, save it: the same row changes.
        w->list_main->setListIndex(0);
        QTRY_VERIFY(w->btn_bar[0]->isEnabled());
        QTest::mouseClick(w->btn_bar[0], Qt::LeftButton);
        QCOMPARE(w->fld_entry->text(), QStringLiteral("Dentist"));
        QCOMPARE(w->dbKey(), key);
        QTRY_VERIFY(!w->btn_bar[0]->isEnabled()); // the selected entry is in the editor
        QVERIFY(!w->btn_bar[2]->isEnabled());
        // Moves the cursor behind the text without selecting it, so the typed letters are added:
        // "Dentist" becomes "Dentist visit". Typing over a selection would replace the word
        // instead.
        w->fld_entry->end(false);
        QTest::keyClicks(w->fld_entry, " visit");
        QTRY_VERIFY(w->btn_bar[2]->isEnabled());
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        // The id is still the hash of "Dentist" although the text is now "Dentist visit". Notes
        // and immunisation records refer to an entry by this key, so an update may not compute it
        // afresh.
        QCOMPARE(entries("id,desc,dmod"), (QList<QStringList>{{QString::number(key), "Dentist visit", kToday}}));
        QCOMPARE(w->list_main->cell(0, rbc_listMain::ColDesc), QStringLiteral("Dentist visit"));

        // Delete it, answering the question with Yes.
        w->list_main->setListIndex(0);
        QTRY_VERIFY(w->btn_bar[1]->isEnabled());
        // The answer has to be queued before the click, because the question is asked and answered
        // while the click is being handled. 0 picks the first button, Yes.
        mDialog::queueAnswers({0});
        QTest::mouseClick(w->btn_bar[1], Qt::LeftButton);
        QCOMPARE(mDialog::shownLog().last().text, QStringLiteral("Are you sure you want to delete these records?"));
        QVERIFY(entries().isEmpty());
        QCOMPARE(w->list_main->rowCount(), 0);
    }

    // The row a new entry writes.
    void newEntryRow_data()
    {
        // The stop date column tells three cases apart: null for a Milestone, 9999-01-01 for an
        // ongoing Event, and the typed date for an ended one. Each case has a row here, and the
        // last row checks that the private and uncertain marks do not touch it.
        QTest::addColumn<bool>("event");
        QTest::addColumn<bool>("ongoing");
        QTest::addColumn<QDate>("stop");
        QTest::addColumn<bool>("priv");
        QTest::addColumn<bool>("dunk");
        QTest::addColumn<int>("clas");
        QTest::addColumn<QString>("edat");
        QTest::newRow("milestone") << false << false << QDate() << false << false << 0 << "<null>";
        QTest::newRow("ended event") << true << false << QDate(2024, 3, 5) << false << false << 3 << "2024-03-05";
        QTest::newRow("ongoing event") << true << true << QDate() << false << false << 0 << "9999-01-01";
        QTest::newRow("private, uncertain") << false << false << QDate() << true << true << 2 << "<null>";
    }
    void newEntryRow()
    {
        QFETCH(bool, event);
        QFETCH(bool, ongoing);
        QFETCH(QDate, stop);
        QFETCH(bool, priv);
        QFETCH(bool, dunk);
        QFETCH(int, clas);
        QFETCH(QString, edat);
        wind_main *w = start();
        fillEntry(w, "Flu shot", event, ongoing, stop);
        if (priv) w->chk_private->click();
        if (dunk) w->chk_dateUnkn->click();
        w->pop_class->setKey(clas);
        pass(w);
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        // The whole row is compared, so a column that gets a wrong default is noticed as well. The
        // "0" after the private mark is `hide`, as this account doesn't encipher. The null near
        // the end is the modification date, which stays empty until an update sets it.
        QCOMPARE(entries(),
                 (QList<QStringList>{{QString::number(App()->hash("Flu shot")), "17", "Flu shot", event ? "1" : "0",
                                      "2024-03-01", edat, dunk ? "1" : "0", QString::number(clas), priv ? "1" : "0",
                                      "0", kToday, "<null>", "1.2"}}));
        QVERIFY(!w->isChanged());
        QCOMPARE(w->dbKey(), 0);
    }

    // A new key starts at the hash of the description and steps past keys any account holds.
    void newKeysProbe()
    {
        wind_main *w = start();
        // With h as the hash of "Checkup", h is taken by another account and h + 1 by this one.
        // The two saves below therefore land on h + 2 and h + 3. If the search looked at this
        // account's rows alone, the first save would try h and collide.
        const qint32 h = App()->hash("Checkup");
        addEntry({h, kOther});
        addEntry({h + 1, kUser});
        // The same text is saved twice, so the second round also has to step past the key that the
        // first one took.
        for (int i = 0; i < 2; ++i) {
            fillEntry(w, "Checkup");
            QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        }
        QCOMPARE(entries("id,ownr"), (QList<QStringList>{{QString::number(h), "23"},
                                                         {QString::number(h + 1), "17"},
                                                         {QString::number(h + 2), "17"},
                                                         {QString::number(h + 3), "17"}}));
        // An empty description makes no row.
        w->rb_type[1]->click();
        pass(w);
        QVERIFY(!w->btn_bar[2]->isEnabled());
        // Called directly, past the disabled button: saveEntry() checks the description by itself
        // and returns false, so a caller that doesn't go through the button can't store an empty
        // entry either.
        QVERIFY(!w->saveEntry(false));
        QCOMPARE(entries().size(), 4);
    }

    // Loading follows the stop-date rule; saving writes the editor back.
    void loadAndUpdate_data()
    {
        // The rows mark out the rule. A Milestone's stored stop date is ignored. An Event without
        // a stop date, or with one in the year 9999, is ongoing. The last day of 9998 is still a
        // real end, so the boundary lies between 9998-12-31 and 9999-01-01.
        QTest::addColumn<bool>("event");
        QTest::addColumn<QVariant>("edat");
        QTest::addColumn<bool>("ongoing");
        QTest::addColumn<QString>("stopParts");
        QTest::newRow("milestone with a stop date") << false << QVariant("2024-05-01") << false << "";
        QTest::newRow("event, no stop") << true << QVariant() << true << "";
        QTest::newRow("event, 9999-01-01") << true << QVariant("9999-01-01") << true << "";
        QTest::newRow("event, 9999-12-31") << true << QVariant("9999-12-31") << true << "";
        QTest::newRow("event, 9998-12-31") << true << QVariant("9998-12-31") << false << "9998 12 31";
    }
    void loadAndUpdate()
    {
        QFETCH(bool, event);
        QFETCH(QVariant, edat);
        QFETCH(bool, ongoing);
        QFETCH(QString, stopParts);
        wind_main *w = start();
        Entry e{77};
        e.event = event;
        e.edat = edat;
        e.desc = "Loaded";
        e.clas = 4;
        e.priv = true;
        addEntry(e);
        // The editor held another date: a load never keeps it.
        typeDate(w->fld_start, QDate(2001, 2, 3));
        w->list_main->update();
        // The row is looked up by key, since the place of an entry in the list depends on its
        // sorting.
        w->list_main->setListIndex(rowOf(w->list_main, 77));
        mDialog::queueAnswers({0}); // discard the typed date
        w->btn_bar_Action(0);
        QCOMPARE(w->dbKey(), 77);
        QVERIFY(!w->isChanged());
        QCOMPARE(w->rb_type[1]->isChecked(), event);
        QCOMPARE(w->chk_dateCont->isChecked(), ongoing);
        // The parts hold plain numbers: the stored 2024-03-01 is shown as 2024, 3 and 1, without
        // leading zeros. The year 2001 typed above must have vanished from all three.
        QCOMPARE(QStringList({w->fld_start[0]->text(), w->fld_start[1]->text(), w->fld_start[2]->text()}),
                 QStringList({"2024", "3", "1"}));
        QCOMPARE(
            QStringList({w->fld_stop[0]->text(), w->fld_stop[1]->text(), w->fld_stop[2]->text()}).join(' ').trimmed(),
            stopParts);
        QCOMPARE(w->pop_class->getKey(), 4);
        QVERIFY(w->chk_private->isChecked());

        // A Milestone saved from it has no stop date; its dmod is set.
        w->rb_type[0]->click();
        pass(w);
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        // The rows that loaded as ongoing Events still have the "Ongoing" mark set when they are
        // turned into Milestones, and the first row had a stop date in the file. All of them end
        // with null, because the type decides what is written and not the mark or the old value.
        QCOMPARE(entries("id,evnt,edat,dmod,vers,hide"),
                 (QList<QStringList>{{"77", "0", "<null>", kToday, "1.2", "0"}}));
    }

    void loadWithoutStartDate()
    {
        wind_main *w = start();
        Entry e{5};
        // A null start date in the file. The load has to empty the parts; if it skipped a missing
        // value, the 2001 date typed below would stay and the next Save would give it to this
        // entry.
        e.sdat = QString();
        addEntry(e);
        typeDate(w->fld_start, QDate(2001, 2, 3));
        w->list_main->update();
        w->list_main->setListIndex(0);
        mDialog::queueAnswers({0});
        w->btn_bar_Action(0);
        QCOMPARE(w->dbKey(), 5);
        // The first and the last part are both checked, so a load that clears just the year is
        // noticed.
        QVERIFY(w->fld_start[0]->text().isEmpty());
        QVERIFY(w->fld_start[2]->text().isEmpty());
    }

    // The cells of each kind of row; other accounts' rows and categories never show.
    void cells()
    {
        wind_main *w = start();
        // Category 100 belongs to the account that is logged in, 101 to another one. An entry
        // filed under 101 must show "----", as if the category didn't exist, so that the other
        // account's name for it doesn't appear.
        exec(App()->path2Main(), "insert into clas (id,name,ownr) values (100,'Mine',17),(101,'Theirs',23)");
        struct Case {
            Entry e;
            QStringList cells;
        };
        // Column 0 is the key, column 2 marks an Event, and columns 1 and 7 hold the marks for
        // private and uncertain, both set in the second case alone. A Milestone's stop cell is
        // empty even with a stored date. Category 0, a foreign one and a missing one (555) look
        // alike: "----". Keys are signed 32-bit numbers, so a negative one has to work too.
        const QList<Case> cases{
            {{1, kUser, "milestone", false, "2024-03-01", "2024-05-01", false, 3},
             {"1", "", "", "milestone", "2024-03-01", "", "Allergies", ""}},
            {{2, kUser, "no stop", true, "2024-03-02", QVariant(), true, 0, true},
             {"2", "*", "*", "no stop", "2024-03-02", "Continuing", "----", "*"}},
            {{3, kUser, "open end", true, "2024-03-03", "9999-01-01", false, 100},
             {"3", "", "*", "open end", "2024-03-03", "Continuing", "Mine", ""}},
            {{4, kUser, "ended", true, "2024-03-04", "9998-12-31", false, 101},
             {"4", "", "*", "ended", "2024-03-04", "9998-12-31", "----", ""}},
            {{-5, kUser, "gone category", false, "2024-03-05", QVariant(), false, 555},
             {"-5", "", "", "gone category", "2024-03-05", "", "----", ""}},
        };
        for (const Case &c : cases) addEntry(c.e);
        addEntry({6, kOther, "not mine"});
        w->list_main->update();
        // The other account's entry added above is in the same table, so the count would be one
        // higher if the list didn't filter by owner.
        QCOMPARE(w->list_main->rowCount(), cases.size());
        for (const Case &c : cases) {
            const int row = rowOf(w->list_main, c.e.id);
            QVERIFY2(row >= 0, qPrintable(c.e.desc));
            QCOMPARE(jfix::cells(w->list_main, row), c.cells);
        }
    }

    void rowColours_data()
    {
        QTest::addColumn<QVariant>("dprv");
        QTest::addColumn<QVariant>("dhue");
        QTest::addColumn<QVariant>("umrk");
        QTest::addColumn<QVariant>("uhue");
        // The colours of the rows: private, uncertain, both, neither.
        QTest::addColumn<QList<quint32>>("colours");
        const QVariant on(true), off(false);
        const QVariant red(QColor(0x11, 0x22, 0x33)), sand(QColor(0x44, 0x55, 0x66));
        // The expected colours stand for a private row, an uncertain row, a row that is both, and
        // one that is neither; 0 means no colour of its own. Where both marks apply, private wins.
        QTest::newRow("defaults") << on << QVariant(QColor(0xFF, 0xCC, 0xCC)) << on
                                  << QVariant(QColor(0xFF, 0xCC, 0x66))
                                  << QList<quint32>{0xFFCCCC, 0xFFCC66, 0xFFCCCC, 0};
        QTest::newRow("own colours") << on << red << on << sand << QList<quint32>{0x112233, 0x445566, 0x112233, 0};
        // With the private colour switched off, the third row gets no colour either: it does not
        // fall back to the uncertain one. A change that tests the two marks one after the other
        // could easily break this.
        QTest::newRow("private off") << off << red << on << sand << QList<quint32>{0, 0x445566, 0, 0};
        QTest::newRow("uncertain off") << on << red << off << sand << QList<quint32>{0x112233, 0, 0x112233, 0};
        // Preferences of the wrong type count as missing and the defaults apply. The text "yes"
        // for the switch leaves it on, and neither "red" nor 12 is taken as a colour.
        QTest::newRow("unreadable") << QVariant("yes") << QVariant("red") << on << QVariant(12)
                                    << QList<quint32>{0xFFCCCC, 0xFFCC66, 0xFFCCCC, 0};
    }
    void rowColours()
    {
        QFETCH(QVariant, dprv);
        QFETCH(QVariant, dhue);
        QFETCH(QVariant, umrk);
        QFETCH(QVariant, uhue);
        QFETCH(QList<quint32>, colours);
        wind_main *w = start();
        Entry e{1};
        e.priv = true;
        addEntry(e);
        e = Entry{2};
        e.dunk = true;
        addEntry(e);
        e = Entry{3};
        e.priv = e.dunk = true;
        addEntry(e);
        addEntry({4});
        w->list_main->update();
        // The preferences are changed after the list has read its rows, and update() isn't called
        // again. The colours therefore have to be worked out when they are asked for, not stored
        // with the rows.
        Dictionary *p = App()->prefs();
        p->setValue("dprv", dprv);
        p->setValue("dhue", dhue);
        p->setValue("umrk", umrk);
        p->setValue("uhue", uhue);
        QList<quint32> got;
        for (int key = 1; key <= 4; ++key) got << w->list_main->coreRowColour(3, rowOf(w->list_main, key));
        QCOMPARE(got, colours);
        // A row number past the end gives 0 instead of reading outside the list.
        QCOMPARE(w->list_main->coreRowColour(0, 99), 0u);
    }

    void stopDateCheck_data()
    {
        QTest::addColumn<bool>("event");
        QTest::addColumn<bool>("ongoing");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("stop");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("edat");
        // Needed for the row where an entry starts today: its empty stop date is filled in with
        // today as well, which makes start and stop equal, and an equal pair is refused.
        const QDate today = QDate::currentDate();
        // An empty stop date is first shown as today in its parts (nothing
        // stored, and said so); the second Save goes on with that date.
        QTest::newRow("same day") << true << false << kStart << kStart << false << "";
        // The stop date has to be later than the start, so one day after is the smallest gap that
        // is stored: 2024-03-01 with 2024-03-02 passes, while the same day and the day before are
        // refused.
        QTest::newRow("day after") << true << false << kStart << kStart.addDays(1) << true << "2024-03-02";
        QTest::newRow("day before") << true << false << kStart << kStart.addDays(-1) << false << "";
        QTest::newRow("no stop, start past") << true << false << kStart << QDate() << true << kToday;
        QTest::newRow("no stop, start today") << true << false << today << QDate() << false << "";
        QTest::newRow("milestone") << false << false << kStart << QDate() << true << "<null>";
        QTest::newRow("ongoing") << true << true << kStart << QDate() << true << "9999-01-01";
    }
    void stopDateCheck()
    {
        QFETCH(bool, event);
        QFETCH(bool, ongoing);
        QFETCH(QDate, start);
        QFETCH(QDate, stop);
        QFETCH(bool, saved);
        QFETCH(QString, edat);
        wind_main *w = jfix::start();
        w->activateWindow();
        fillEntry(w, "Cold", event, ongoing, stop, start);
        // The log is emptied after the filling, so the counts below cover the messages of Save and
        // nothing else.
        mDialog::resetLog();
        // These rows need an extra Save first: it only writes today's date into the stop parts.
        // The Save after this block is then the one whose stop date is checked.
        if (event && !ongoing && !stop.isValid()) {
            QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
            QVERIFY(entries().isEmpty());
            QCOMPARE(mDialog::shownLog().size(), 1);
            QCOMPARE(mDialog::shownLog().first().text,
                     QString("The stop date was empty: it is now today's date. Press Save again to store the entry."));
            mDialog::resetLog();
            const QDate t = QDate::currentDate();
            QCOMPARE((QStringList{w->fld_stop[0]->text(), w->fld_stop[1]->text(), w->fld_stop[2]->text()}),
                     (QStringList{QString::number(t.year()), QString::number(t.month()), QString::number(t.day())}));
            // The focus may move after the click has returned, hence the retrying check. It goes
            // to the year, the first of the parts that were filled in.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->fld_stop[0]));
            QVERIFY(w->isChanged());
        }
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        if (saved) {
            QVERIFY(mDialog::shownLog().isEmpty());
            QCOMPARE(entries("edat"), QList<QStringList>{{edat}});
            return;
        }
        QVERIFY(entries().isEmpty());
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown &s = mDialog::shownLog().first();
        QCOMPARE(s.text, wind_main::kStopMessage);
        QCOMPARE(s.info, wind_main::kStopExplanation);
        QCOMPARE(s.buttons, QStringList{"OK"});
        QCOMPARE(s.icon, mDialog::Icon::Note);
        QVERIFY(w->isChanged());
        QCOMPARE(w->fld_entry->text(), QStringLiteral("Cold"));
        // A refused stop date puts the focus on the month part, unlike the filled-in date above,
        // which puts it on the year.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->fld_stop[1]));
    }

    // A start date typed in part, or not at all, is shown whole in its parts
    // before anything is stored: the first Save stores nothing, says so and
    // focuses the first part it wrote; the next stores what the parts show.
    void startDateShownBeforeStored_data()
    {
        QTest::addColumn<QString>("typed"); // "y/m/d" as typed into the start parts
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("focus");
        const QDate t = QDate::currentDate();
        // The missing day is taken from today but limited to the length of the month. For a run on
        // the 31st, "2020/2/" is completed to 2020/2/29, as 2020 is a leap year; without the limit
        // there would be no such date.
        const auto day = [&](int y, int m) { return std::min(t.day(), QDate(y, m, 1).daysInMonth()); };
        const QString m = QString::number(t.month());
        // The last value is the index of the first part that Save had to write: 0 when the year
        // was missing, 1 for the month, 2 for the day. The focus is expected there.
        QTest::newRow("empty") << "//" << QString("%1/%2/%3").arg(t.year()).arg(m).arg(t.day()) << 0;
        QTest::newRow("year only") << "2020//" << QString("2020/%1/%2").arg(m).arg(day(2020, t.month())) << 1;
        QTest::newRow("day empty") << "2020/2/" << QString("2020/2/%1").arg(day(2020, 2)) << 2;
        QTest::newRow("year empty") << "/2/9" << QString("%1/2/9").arg(t.year()) << 0;
    }
    void startDateShownBeforeStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, focus);
        wind_main *w = jfix::start();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->fld_entry->setText("Cold");
        // split() keeps empty pieces, so "//" gives three empty strings and "2020/2/" gives
        // "2020", "2" and "". The loop below can therefore index three parts for every row.
        const QStringList p = typed.split('/');
        // The parts are set one by one, because a partly typed date isn't a QDate and so can't be
        // handed to typeDate().
        for (int i = 0; i < 3; ++i) w->fld_start[i]->setText(p[i]);
        pass(w);
        mDialog::resetLog();
        auto parts = [w] { return QStringList{w->fld_start[0]->text(), w->fld_start[1]->text(), w->fld_start[2]->text()}; };
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QVERIFY(entries().isEmpty());
        const QStringList s = shown.split('/');
        const QString date = QDate(s[0].toInt(), s[1].toInt(), s[2].toInt()).toString(Qt::ISODate);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text,
                 typed == "//" ? QString("The start date was empty: it is now today's date. Press Save again to "
                                         "store the entry.")
                               : QString("The start date was not typed in full: it is now %1. Press Save again to "
                                         "store the entry.")
                                     .arg(date));
        QCOMPARE(parts().join('/'), shown);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->fld_start[focus]));
        // The whole text of the part is selected, so a person who disagrees with the completed
        // value can type over it at once.
        QCOMPARE(w->fld_start[focus]->selectedText(), w->fld_start[focus]->text());
        QVERIFY(w->isChanged());
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QCOMPARE(entries("sdat"), QList<QStringList>{{date}});
        // The count is still 1: the second Save had nothing to complete and stored the entry
        // without another message.
        QCOMPARE(mDialog::shownLog().size(), 1);
    }

    // A part holding 0 (year 0000) names no date: every Save tells so and
    // stores nothing; the typed parts stay as they are.
    void zeroPartRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("date");
        // The message repeats the date padded to ISO form, with the zero left in: 0000/5/5 is told
        // as 0000-05-05. The person can thus see which part is wrong.
        QTest::newRow("year 0000") << "0000/5/5" << "0000-05-05";
        QTest::newRow("month 0") << "2020/0/5" << "2020-00-05";
        QTest::newRow("day 00") << "2020/2/00" << "2020-02-00";
    }
    void zeroPartRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, date);
        wind_main *w = jfix::start();
        w->activateWindow();
        w->fld_entry->setText("Cold");
        const QStringList p = typed.split('/');
        for (int i = 0; i < 3; ++i) w->fld_start[i]->setText(p[i]);
        pass(w);
        mDialog::resetLog();
        // Two Saves, because an incomplete date is accepted at the second one. A zero part is
        // wrong and not missing, so it is neither completed nor let through however often Save is
        // pressed.
        for (int save = 0; save < 2; ++save) QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QVERIFY(entries().isEmpty());
        const QString told = "There is no date " + date + ". Please correct it before saving.";
        QCOMPARE(mDialog::shownLog().size(), 2);
        for (const mDialog::Shown &s : mDialog::shownLog()) QCOMPARE(s.text, told);
        // Compared as text, so "00" has to stay "00" and may not be tidied to "0" or filled with
        // today's day.
        QCOMPARE((QStringList{w->fld_start[0]->text(), w->fld_start[1]->text(), w->fld_start[2]->text()}), p);
        QVERIFY(w->isChanged());
    }

    // An entry is written and saved from the keyboard alone: Tab reaches the
    // editor's buttons (the notes button on the way), Space presses Save.
    void keyboardSavesAnEntry()
    {
        wind_main *w = jfix::start();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->fld_entry->setFocus();
        QTest::keyClicks(w->fld_entry, "Walk");
        QStringList reached;
        // The limit of 20 steps makes a broken tab order fail at the check below instead of
        // looping for ever.
        for (int i = 0; i < 20 && QApplication::focusWidget() != w->btn_bar[2]; ++i) {
            // The key goes to whichever widget has the focus at that moment, so the loop follows
            // the real tab order, and `reached` records it for the failure message.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QVERIFY2(reached.contains("btn_note"), qPrintable(reached.join(' ')));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->btn_bar[2]));
        mDialog::resetLog();
        QTest::keyClick(w->btn_bar[2], Qt::Key_Space);
        // Tabbing through the empty start date typed nothing: the first Save
        // completes it with today, says so and stores nothing; the next stores it.
        QVERIFY(entries().isEmpty());
        QCOMPARE(mDialog::shownLog().size(), 1);
        QVERIFY(mDialog::shownLog().first().text.startsWith("The start date was empty: it is now today's date."));
        // The refused Save moved the focus back to the year, so the button has to be reached by
        // Tab a second time from there.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->fld_start[0]));
        for (int i = 0; i < 20 && QApplication::focusWidget() != w->btn_bar[2]; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(w->btn_bar[2], Qt::Key_Space);
        QCOMPARE(entries("desc, sdat"), (QList<QStringList>{{"Walk", kToday}}));
        // After a Save that stores, the focus returns to the description, ready for the next entry
        // to be typed without the mouse.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->fld_entry));
    }

    // Which controls each state of the editor enables.
    void refreshPass_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("empty") << "empty"
                               << "";
        // A single blank counts as a description: the text isn't trimmed before the check, so Save
        // is enabled.
        QTest::newRow("a blank typed") << "blank"
                                       << "save clear note";
        QTest::newRow("changed, no description") << "dateOnly"
                                                 << "clear note";
        QTest::newRow("loaded") << "loaded"
                                << "delete clear note";
        // Edit is missing after a load because the selected entry is already the one in the
        // editor. It comes back when a different single entry is selected, as in the "one other
        // selected" row.
        QTest::newRow("loaded, changed") << "loadedChanged"
                                         << "delete save clear note";
        QTest::newRow("loaded immunisation, changed") << "immuChanged"
                                                      << "delete save clear note immu";
        QTest::newRow("one other selected") << "otherSelected"
                                            << "edit delete";
        QTest::newRow("two selected") << "twoSelected"
                                      << "";
        QTest::newRow("event") << "event"
                               << "save clear note ongoing stop";
        QTest::newRow("ongoing event") << "ongoing"
                                       << "save clear note ongoing";
    }
    void refreshPass()
    {
        QFETCH(QString, state);
        QFETCH(QString, enabled);
        wind_main *w = start();
        Entry e{1};
        // Category 2 is what enables the immunisation button. Entry 1 gets it and entry 2 doesn't,
        // so the choice of `loadKey` below decides whether "immu" may appear.
        e.clas = 2;
        addEntry(e);
        addEntry({2});
        w->list_main->update();
        pass(w);
        const qint32 loadKey = state == "immuChanged" ? 1 : 2;
        auto load = [w, loadKey] {
            w->list_main->setListIndex(rowOf(w->list_main, loadKey));
            w->btn_bar_Action(0);
        };
        if (state == "blank") w->fld_entry->setText(" ");
        if (state == "dateOnly") w->fld_start[0]->setText("2020");
        if (state.startsWith("loaded") || state == "immuChanged") load();
        if (state == "loadedChanged" || state == "immuChanged") w->chk_private->click();
        if (state == "otherSelected") w->list_main->setListIndex(rowOf(w->list_main, 1));
        // The two calls add to each other. With two rows selected neither Edit nor Delete is
        // offered, although Delete is for one.
        if (state == "twoSelected") {
            w->list_main->setRowSelected(0, true);
            w->list_main->setRowSelected(1, true);
        }
        if (state == "event" || state == "ongoing") {
            w->fld_entry->setText("Trip");
            w->rb_type[1]->click();
            // The pass has to come between choosing Event and typing the stop date, since the stop
            // parts are disabled until it has run.
            pass(w);
            typeDate(w->fld_stop, QDate(2030, 1, 1));
        }
        if (state == "ongoing") w->chk_dateCont->click();
        pass(w);
        QCOMPARE(enabling(w), enabled);
        QCOMPARE(w->btn_date[1]->isEnabled(), enabled.contains("stop"));
        // Checking "Ongoing" clears the stop date typed just before and disables its parts. The
        // "event" row on the next line shows that the same date stays when the box isn't checked.
        if (state == "ongoing") QVERIFY(w->fld_stop[0]->text().isEmpty());
        if (state == "event") QCOMPARE(w->fld_stop[0]->text(), QStringLiteral("2030"));
        // The notes and immunisation buttons' entry: the loaded key, or the key a new one would get.
        const qint32 expected = state.startsWith("loaded") || state == "immuChanged" ? loadKey
                                : state == "blank"                                   ? App()->hash(" ")
                                : state == "event" || state == "ongoing"             ? App()->hash("Trip")
                                                                                     : 0;
        QCOMPARE(w->attachKey(), expected);
    }

    // A click right after a selection or a change acts on what the person
    // sees, before the refresh pass would have run; a stale enabling acts on nothing.
    void clickBeforeThePass_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("after");
        QTest::newRow("edit after selecting") << "select"
                                              << "loaded Two";
        QTest::newRow("edit after selecting a second") << "selectTwo"
                                                       << "empty";
        QTest::newRow("ongoing after choosing an event") << "event"
                                                         << "ongoing";
    }
    void clickBeforeThePass()
    {
        QFETCH(QString, step);
        QFETCH(QString, after);
        wind_main *w = start();
        Entry one{1}, two{2};
        one.desc = QStringLiteral("One");
        two.desc = QStringLiteral("Two");
        addEntry(one);
        addEntry(two);
        w->list_main->update();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QWidget *target = w->btn_bar[0];
        // The pass runs while one row is selected and enables Edit; then a second row joins the
        // selection without another pass. The button still looks enabled, and a click on it has to
        // load nothing.
        if (step == "selectTwo") {
            w->list_main->setListIndex(rowOf(w->list_main, 1));
            pass(w);
            w->list_main->setRowSelected(rowOf(w->list_main, 2), true);
        }
        if (step == "select") w->list_main->setListIndex(rowOf(w->list_main, 2));
        if (step == "event") {
            w->fld_entry->setText("Trip");
            pass(w);
            // No pass follows the change to Event, so the "Ongoing" box hasn't been enabled by the
            // timer yet when it is clicked. The click has to count all the same.
            w->rb_type[1]->click();
            target = w->chk_dateCont;
        }
        QVERIFY(w->timr_updt->isActive());
        // The point near the left edge hits the box's own square. The centre of a wide check box
        // can lie beyond its label, where a click has no effect.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() / 2));
        // Sums up the editor in one word. The checked box is looked at first, and this is enough
        // to tell the rows apart because no row both loads an entry and clicks "Ongoing".
        const QString state = w->chk_dateCont->isChecked() ? QStringLiteral("ongoing")
                              : w->dbKey()                 ? "loaded " + w->fld_entry->text()
                                                           : QStringLiteral("empty");
        QCOMPARE(state, after);
    }

    // Milestone keeps the "Ongoing" mark while disabling it.
    void typeSwitchKeepsOngoingMark()
    {
        wind_main *w = start();
        fillEntry(w, "Trip", true, true);
        // The mark survives the switch to Milestone and back so that a mistaken click on the type
        // costs nothing. It does no harm meanwhile: loadAndUpdate shows that a Milestone is stored
        // without a stop date even with the mark set.
        QVERIFY(w->chk_dateCont->isChecked());
        w->rb_type[0]->click();
        pass(w);
        QVERIFY(!w->chk_dateCont->isEnabled());
        QVERIFY(w->chk_dateCont->isChecked());
        w->rb_type[1]->click();
        pass(w);
        QVERIFY(w->chk_dateCont->isEnabled());
        QVERIFY(w->chk_dateCont->isChecked());
    }

    // Dates and categories show whole at any window size and list font; the
    // entries' column gives up the room. A wide window keeps the proportions.
    void columnWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("proportional");
        QTest::newRow("first size") << 640 << 11 << false;
        QTest::newRow("first size, large font") << 640 << 20 << false;
        QTest::newRow("wide") << 1600 << 11 << true;
    }
    void columnWidths()
    {
        QFETCH(int, width);
        QFETCH(int, points);
        QFETCH(bool, proportional);
        wind_main *w = start();
        addEntry({2, kUser, "Ongoing", true, "2024-03-02", QVariant(), true, 3, true});
        // The list's font size comes from this preference, and it is the update() below that has
        // to apply it.
        App()->prefs()->setValue("lsiz", points);
        w->resize(width, w->height());
        rbc_listMain *list = w->list_main;
        list->update();
        // The new window size reaches the list through events, so the widths aren't settled until
        // these have been handled.
        QCoreApplication::processEvents();
        QHeaderView *h = list->header();
        const QFontMetrics fm(list->font());
        QCOMPARE(list->font().pointSize(), points);
        // The widest text the two date columns can hold: either a date, measured with nines in
        // place of real digits, or the word "Continuing". Which one is wider depends on the font.
        const int date = qMax(fm.horizontalAdvance("9999-99-99"), fm.horizontalAdvance("Continuing"));
        for (int c : {rbc_listMain::ColSdat, rbc_listMain::ColEdat, rbc_listMain::ColClas}) {
            // Strictly wider than the text, as a cell also needs some margin. The category column
            // is held to the same minimum.
            QVERIFY2(h->sectionSize(c) > date, qPrintable(QString::number(c)));
            QVERIFY(h->sectionSize(c) >= fm.horizontalAdvance(list->model()->headerData(c, Qt::Horizontal).toString()));
        }
        const int room = list->viewport()->width();
        int shown = 0;
        for (int c = 0; c < rbc_listMain::ColCount; ++c) shown += list->isColumnHidden(c) ? 0 : h->sectionSize(c);
        QCOMPARE(shown, room);
        if (proportional) {
            // The shares are whole-number divisions of the viewport's width, 10% and 20%. The sum
            // checked above still has to be exact, so the rounding has to be made up by another
            // column.
            QCOMPARE(h->sectionSize(rbc_listMain::ColSdat), room / 10);
            QCOMPARE(h->sectionSize(rbc_listMain::ColClas), room / 5);
        } else {
            QVERIFY(h->sectionSize(rbc_listMain::ColDesc) < room * 60 / 100);
        }
        // Set back to 11 so that the large font of one row doesn't carry over through the
        // preferences to the tests that follow.
        App()->prefs()->setValue("lsiz", 11);
    }

    // A press on a selected row and a move past the drag distance start a drag
    // of that row, as the mouse does; the selection doesn't grow.
    void mouseStartsDrag()
    {
        wind_main *w = start();
        addEntry({1, kUser, "Milestone", false, "2024-03-01", "2024-05-01"});
        addEntry({2, kUser, "Ongoing", true, "2024-03-02", QVariant(), true, 3, true});
        w->list_main->update();
        rbc_listMain *list = w->list_main;
        const int row = rowOf(list, 2);
        list->setListIndex(row);
        QWidget *port = list->viewport();
        // The press has to land on the selected row itself, so the point is taken from the
        // description cell's rectangle and not guessed from a row height.
        const QPoint from = list->visualRect(list->model()->index(row, rbc_listMain::ColDesc)).center();
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        const int step = QApplication::startDragDistance();
        // Qt starts a drag once the pointer has moved by at least this distance. With a distance
        // of 10, the moves go to 10, 20, 30 and 40 pixels below the press, so the pointer also
        // leaves the row, and a list that extended its selection would show it in the count at the
        // end.
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(port, from + QPoint(0, i * step));
        // (Without a display server the drag ends at once; its object stays until deleted later.)
        QDrag *drag = list->findChild<QDrag *>();
        QVERIFY(drag);
        QStringList dragged;
        for (const QString &type : rbc_listMain::kDragTypes) dragged << QString::fromUtf8(drag->mimeData()->data(type));
        QTest::mouseRelease(port, Qt::LeftButton, {}, from);
        // Item 0 of the dragged data is the key and item 3 the description: together they show
        // that the pressed row was taken.
        QCOMPARE(dragged.value(0), QStringLiteral("2"));
        QCOMPARE(dragged.value(3), QStringLiteral("Ongoing"));
        QCOMPARE(list->selectedCount(), 1);
    }

    // The drag carries the eight cells in order, then the category key; a drop loads them into the editor.
    void dragAndDrop_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("editor"); // type, ongoing, stop, category, private, uncertain
        // The items are not in the order of the list's columns: key, category name, uncertain,
        // description, Event, private, start, stop. "Ended" has a mark at index 4 alone, which is
        // the Event mark.
        QTest::newRow("milestone") << 1 << QStringList{"1", "----", "", "Milestone", "", "", "2024-03-01", ""}
                                   << "milestone - / UNCATEGORIZED - -";
        QTest::newRow("ongoing event") << 2 << QStringList{"2", "Allergies", "*",          "Ongoing",
                                                           "*", "*",         "2024-03-02", "Continuing"}
                                       << "event ongoing / Allergies private uncertain";
        QTest::newRow("ended event") << 3 << QStringList{"3", "Medications", "",          "Ended", "*",
                                                         "",  "2024-03-03",  "2024-04-01"}
                                     << "event - 2024/4/1 Medications - -";
    }
    void dragAndDrop()
    {
        QFETCH(int, key);
        QFETCH(QStringList, items);
        QFETCH(QString, editor);
        wind_main *w = start();
        addEntry({1, kUser, "Milestone", false, "2024-03-01", "2024-05-01"});
        addEntry({2, kUser, "Ongoing", true, "2024-03-02", QVariant(), true, 3, true});
        addEntry({3, kUser, "Ended", true, "2024-03-03", "2024-04-01", false, 4});
        w->list_main->update();
        QMimeData none;
        QVERIFY(!w->list_main->DragRow(&none, 0)); // nothing selected
        w->list_main->setListIndex(rowOf(w->list_main, key));
        QMimeData drag;
        QVERIFY(w->list_main->DragRow(&drag, 0));
        const QStringList after{rbc_listMain::kDragClassKey, rbc_listMain::kDragJournal};
        // The category key and the journal follow the eight cells, and QMimeData gives its formats
        // in the order they were set. A change in that order or an added format fails here.
        QCOMPARE(drag.formats(), rbc_listMain::kDragTypes + after);
        // The journal: this data folder's journal file and the account.
        QCOMPARE(drag.data(rbc_listMain::kDragJournal),
                 QFileInfo(App()->path2Main()).canonicalFilePath().toUtf8() + "\n" + QByteArray::number(kUser));
        QStringList got;
        for (const QString &type : rbc_listMain::kDragTypes) got << QString::fromUtf8(drag.data(type));
        QCOMPARE(got, items);
        // The three entries are filed under 0, 3 and 4, hence the list indexed by key - 1. The
        // drag carries this number besides the name, because "----" or a name alone doesn't
        // identify a category.
        QCOMPARE(drag.data(rbc_listMain::kDragClassKey), QByteArray::number(QList<int>{0, 3, 4}.at(key - 1)));

        // The editor holds another entry's unsaved edits, and "Ongoing": discarded, the drop replaces them.
        fillEntry(w, "unsaved", true, true);
        mDialog::resetLog();
        mDialog::queueAnswers({0});
        w->grp_main_DropObject(&drag, 0);
        // The discard question waits until the drop has ended, so nothing has been loaded yet when
        // the call above returns.
        QVERIFY(testenv::settle());
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(w->dbKey(), key);
        QVERIFY(!w->isChanged());
        QCOMPARE(w->fld_entry->text(), items[3]);
        pass(w);
        // A lone slash stands for an empty stop date, so the text compared below has something in
        // every place.
        const QString stop = w->fld_stop[0]->text().isEmpty()
                                 ? QStringLiteral("/")
                                 : w->fld_stop[0]->text() + "/" + w->fld_stop[1]->text() + "/" + w->fld_stop[2]->text();
        QCOMPARE(QStringList({w->rb_type[1]->isChecked() ? "event" : "milestone",
                              w->chk_dateCont->isChecked() ? "ongoing" : "-", stop, w->pop_class->currentText(),
                              w->chk_private->isChecked() ? "private" : "-",
                              w->chk_dateUnkn->isChecked() ? "uncertain" : "-"})
                     .join(' '),
                 editor);
        QVERIFY(!w->btn_bar[0]->isEnabled()); // the dropped entry is the selected one
        QVERIFY(!w->btn_bar[2]->isEnabled());
        // A change and a save update the dropped entry.
        w->chk_private->click();
        pass(w);
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        // Still three rows: the dropped entry was updated where it is stored and no copy was
        // added.
        QCOMPARE(entries("id").size(), 3);
        // Index 5 is the private mark, and the click above turned it over: entry 2 was private and
        // is stored as 0, while the other two become 1.
        QCOMPARE(entries("priv").at(key - 1).first(), items[5] == "*" ? QStringLiteral("0") : QStringLiteral("1"));

        // A drag from elsewhere changes nothing.
        QMimeData other;
        other.setData("id", "2");
        w->grp_main_DropObject(&other, 0);
        // The editor was emptied by the Save above. Data under a bare "id" lacks the list's own
        // formats, so the key 2 in it must not load entry 2.
        QCOMPARE(w->dbKey(), 0);
    }

    // A drop names the journal it comes from. Only an entry of this journal
    // is edited where it is stored; an entry of another data folder or
    // account (whose key, made from the same text, may be one of this
    // journal's), of a drag that names no journal, or one this journal no
    // longer holds comes in as a new entry: unsaved, told, and Save adds it,
    // leaving this journal's entry of that key as it was.
    void dropNamesItsJournal_data()
    {
        QTest::addColumn<QString>("journal"); // "this", "other folder", "other account", "none"
        QTest::addColumn<qint32>("key");      // the dragged entry's key
        QTest::addColumn<bool>("edits");      // the drop edits the stored entry of that key
        QTest::newRow("this journal's entry") << "this" << kFluShot << true;
        QTest::newRow("another folder's entry, key taken here") << "other folder" << kFluShot << false;
        QTest::newRow("another folder's entry, key free here") << "other folder" << 555 << false;
        QTest::newRow("another account's entry, key taken here") << "other account" << kFluShot << false;
        QTest::newRow("a drag naming no journal, key taken here") << "none" << kFluShot << false;
        QTest::newRow("this journal, an entry no longer stored") << "this" << 555 << false;
    }
    void dropNamesItsJournal()
    {
        QFETCH(QString, journal);
        QFETCH(qint32, key);
        QFETCH(bool, edits);
        wind_main *w = start();
        App()->prefs()->setValue("mflg", 7);
        addEntry({.id = kFluShot, .desc = "Flu shot", .sdat = "2025-10-15"});
        w->list_main->update();
        const QList<QStringList> before = entries();
        // The bytes that name this journal: the path of its file, a line break and the account's
        // number. The cases below change one of the two pieces or leave the whole out.
        const QByteArray here = rbc_listMain::journalOfDrag();
        QMimeData drag;
        if (edits) {
            w->list_main->setListIndex(rowOf(w->list_main, kFluShot));
            // A real drag from the list. The other rows build theirs by hand, since a list can't
            // produce a drag of another journal.
            QVERIFY(w->list_main->DragRow(&drag, 0));
        } else {
            // Another "Flu shot": an ongoing Event of 2023-09-30, private, uncertain, "Allergies".
            const QStringList items{QString::number(key), "Allergies", "*", "Flu shot", "*", "*", "2023-09-30",
                                    "Continuing"};
            for (qsizetype i = 0; i < items.size(); ++i) drag.setData(rbc_listMain::kDragTypes[i], items[i].toUtf8());
            drag.setData(rbc_listMain::kDragClassKey, "3");
            if (journal == "this") drag.setData(rbc_listMain::kDragJournal, here);
            if (journal == "other folder") drag.setData(rbc_listMain::kDragJournal, "/home/aig/Documents/Brondwick/x\n17");
            // The same file but a different account after the line break, so a comparison of the
            // path alone would wrongly treat the entry as this account's own.
            if (journal == "other account")
                drag.setData(rbc_listMain::kDragJournal, here.split('\n').first() + "\n" + QByteArray::number(kOther));
        }
        QCOMPARE(drag.hasFormat(rbc_listMain::kDragJournal), journal != "none");
        if (edits) QCOMPARE(drag.data(rbc_listMain::kDragJournal), here);

        // Dropped as the mouse drops it on the editor panel.
        mDialog::resetLog();
        // The enter event is sent before the drop, as the panel has to accept the drag first. Both
        // go through sendEvent(), which handles them before it returns, so the accepted state can
        // be read at once.
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->grp_main, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->grp_main, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(testenv::settle()); // the note comes once the drop has ended
        // Key 0 means a new entry. A foreign "Flu shot" may carry the very key of this journal's
        // own one, and keeping it here would make Save overwrite that entry.
        QCOMPARE(w->dbKey(), edits ? key : 0);
        // A dropped copy isn't stored here yet, so it counts as an unsaved change: Save is
        // offered, and leaving the editor asks first.
        QCOMPARE(w->isChanged(), !edits);
        QCOMPARE(w->fld_entry->text(), QStringLiteral("Flu shot"));
        QStringList shown;
        for (const mDialog::Shown &m : mDialog::shownLog()) shown << m.text << m.info;
        const QStringList note{wind_main::kDroppedNew, wind_main::kDroppedNewExplanation};
        QCOMPARE(shown, edits ? QStringList() : note);
        if (!edits) QCOMPARE(w->pop_class->currentText(), QStringLiteral("Allergies"));

        w->fld_entry->setFocus();
        QTest::keyClick(w->fld_entry, Qt::Key_End);
        QTest::keyClicks(w->fld_entry, " - from Aig");
        pass(w);
        mDialog::resetLog();
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QVERIFY(mDialog::shownLog().isEmpty()); // no "Database Error"
        const QString columns = "id,desc,evnt,sdat,edat,dunk,clas,priv";
        const QList<QStringList> after = entries(columns);
        // The edited entry is still the single row, under its old key, and the columns other than
        // the description are as they were stored.
        if (edits) {
            QCOMPARE(after, (QList<QStringList>{{QString::number(kFluShot), "Flu shot - from Aig", "0", "2025-10-15",
                                                 "<null>", "0", "0", "0"}}));
            return;
        }
        // This journal's entry is as it was, every column; the dropped one is added under a key of its own.
        QCOMPARE(after.size(), 2);
        for (const QStringList &row : entries()) {
            // The copy is told apart by its key. Its remaining columns are compared from the owner
            // to the private mark, leaving out the key itself, which depends on the new text.
            if (row.first() == QString::number(kFluShot)) QCOMPARE(row, before.first());
            else QCOMPARE(row.mid(1, 8), (QStringList{QString::number(kUser), "Flu shot - from Aig", "1", "2023-09-30",
                                                      "9999-01-01", "1", "3", "1"}));
        }
    }

    // A drop over unsaved changes asks the discard question Edit asks, once
    // the drop has ended: Cancel keeps the typing, Yes loads the dropped
    // entry. Without changes, or with that question switched off, no question.
    void dropOverChanges_data()
    {
        // The preference is a set of bits, and the one with the value 2 belongs to the discard
        // question. 7 has it set; 5 is 4 + 1 and lacks it, so the drop replaces the typing without
        // asking.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("mflg");
        QTest::addColumn<int>("answer"); // 0 Yes, 1 Cancel, -1 not asked
        QTest::newRow("no changes") << false << 7 << -1;
        QTest::newRow("changes, Cancel") << true << 7 << 1;
        QTest::newRow("changes, Yes") << true << 7 << 0;
        QTest::newRow("changes, question switched off") << true << 5 << -1;
    }
    void dropOverChanges()
    {
        QFETCH(bool, typed);
        QFETCH(int, mflg);
        QFETCH(int, answer);
        wind_main *w = start();
        App()->prefs()->setValue("mflg", mflg);
        addEntry({.id = kFluShot, .desc = "Flu shot", .sdat = "2025-10-15"});
        w->list_main->update();
        w->list_main->setListIndex(rowOf(w->list_main, kFluShot));
        QMimeData drag;
        QVERIFY(w->list_main->DragRow(&drag, 0));
        if (typed) {
            w->fld_entry->setFocus();
            QTest::keyClicks(w->fld_entry, "Knee pain after run");
            QVERIFY(w->isChanged());
        }
        const QList<QStringList> before = entries();
        mDialog::resetLog();
        // Nothing is queued for the rows that expect no question. Should one appear all the same,
        // the count of shown messages below fails.
        if (answer >= 0) mDialog::queueAnswers({answer});
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->grp_main, &enter);
        QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->grp_main, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(testenv::settle());
        QCOMPARE(mDialog::shownLog().size(), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            const mDialog::Shown q = mDialog::shownLog().first();
            QVERIFY(q.text.contains("discard them"));
            // Cancel has to be the default, so that pressing Return at an unexpected question
            // keeps the typing.
            QCOMPARE(q.buttons.value(q.defaultButton), QStringLiteral("Cancel"));
        }
        const bool kept = answer == 1;
        QCOMPARE(w->fld_entry->text(), kept ? QStringLiteral("Knee pain after run") : QStringLiteral("Flu shot"));
        QCOMPARE(w->dbKey(), kept ? 0 : kFluShot);
        QCOMPARE(w->isChanged(), kept);
        // A drop changes the editor and not the file. Even the entry loaded by Yes is written when
        // Save is pressed and not before.
        QCOMPARE(entries(), before); // nothing is written either way
    }

    void contextMenu()
    {
        wind_main *w = start();
        addEntry({1});
        w->list_main->update();
        // Builds a new menu at every call, so the list shows what the editor offers at that moment
        // and not what an earlier menu held.
        auto items = [w] {
            QMenu menu;
            w->grp_main_ConstructContextualMenu(&menu, 0, 0);
            QStringList out;
            for (QAction *a : menu.actions()) out << a->text();
            return out;
        };
        QCOMPARE(items(), QStringList());
        w->list_main->setListIndex(0);
        w->btn_bar_Action(0);
        QCOMPARE(items(), QStringList{"Clear"});
        w->chk_private->click();
        // No pass() has run since the click, so the menu works from the editor's present state and
        // not from the enabling the timer last left.
        QCOMPARE(items(), (QStringList{"Save", "Clear"}));
        QMenu menu;
        w->grp_main_ConstructContextualMenu(&menu, 0, 0);
        // The action is handed over directly, as no menu is opened on the screen. The true result
        // says that the choice was handled.
        QVERIFY(w->grp_main_ContextualMenuAction(testmenu::item(menu, "Save")));
        QCOMPARE(entries("priv"), QList<QStringList>{{"1"}});
        QCOMPARE(w->dbKey(), 0);
    }

    // A save that fails is told, stores nothing and keeps the editor as it is.
    void failedSaveKeepsEditor_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("message");
        QTest::newRow("insert") << "insert" << false << "Failed to add the record to the database file bW7KkvJL.dat.";
        // The update rows differ from the new ones in what has to survive: the loaded key 9
        // besides the typed text. A key lost here would turn the next attempt into a second entry.
        QTest::newRow("update") << "update" << true << "Failed to update the database file bW7KkvJL.dat.";
        QTest::newRow("cipher, new") << "cipher" << false << "String Encryption Failed ...";
        QTest::newRow("cipher, update") << "cipher" << true << "String Encryption Failed ...";
    }
    void failedSaveKeepsEditor()
    {
        QFETCH(QString, failure);
        QFETCH(bool, update);
        QFETCH(QString, message);
        Account enciphering;
        enciphering.encrypt = failure == "cipher";
        wind_main *w = start(enciphering);
        if (update) {
            Entry e{9};
            // Made while the cipher still works. The row has to load properly first, so that the
            // failure falls on the Save and not on the load. For the plain accounts the text is
            // replaced two lines down.
            e.desc = App()->encryptData("stored", App()->userPwd(), true);
            // `hide` marks the stored text as enciphered. It has to agree with the text, or the
            // load would try to decipher plain words.
            e.hide = enciphering.encrypt;
            if (!e.hide) e.desc = "stored";
            addEntry(e);
            w->list_main->update();
            w->list_main->setListIndex(0);
            w->btn_bar_Action(0);
            QCOMPARE(w->fld_entry->text(), QStringLiteral("stored"));
            w->fld_entry->setText("changed");
        } else {
            fillEntry(w, "changed");
        }
        const QList<QStringList> before = entries();
        // A trigger that aborts makes SQLite refuse the statement and undo it. It is made after
        // the fixture's row is in, since a "before insert" trigger would refuse that row as well.
        // The placeholder takes "insert" or "update", which is why the failure names are spelled
        // that way.
        if (failure != "cipher")
            exec(App()->path2Main(), QStringLiteral("create trigger refuse before %1 on main begin "
                                                    "select raise(abort, 'refused'); end")
                                         .arg(failure));
        // Switched on as late as this, after the stored row has been enciphered and loaded; any
        // earlier and the setup itself would fail.
        app()->failCipher = failure == "cipher";
        pass(w);
        mDialog::resetLog();
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, message);
        QCOMPARE(entries(), before);
        QCOMPARE(w->fld_entry->text(), QStringLiteral("changed"));
        QVERIFY(w->isChanged());
        // The editor still knows which entry it holds, so a later Save tries the same update or
        // the same insert again.
        QCOMPARE(w->dbKey(), update ? 9 : 0);
    }

    // Delete asks first, then removes the entry with its note and immunisation record.
    void deleteWithAttachments()
    {
        wind_main *w = start();
        addEntry({40});
        addEntry({41});
        exec(App()->path2Main(), "insert into immu (id,ownr,immu,name) values (40,17,1,'flu')");
        // Note 1 is this account's on entry 40, note 2 another account's on the same key, and note
        // 3 this account's on entry 41. Deleting 40 may take note 1 alone, so both the owner and
        // the entry have to be matched.
        exec(App()->path2Note(), "insert into kvJL (id,desc,ownr,main,hide) values (1,'mine',17,40,0),"
                                 "(2,'theirs',23,40,0),(3,'other entry',17,41,0)");
        w->list_main->update();
        w->list_main->setListIndex(rowOf(w->list_main, 40));
        w->btn_bar_Action(0);
        QCOMPARE(w->dbKey(), 40);

        // Cancel loses nothing: the entry stays, and so does the editor.
        App()->prefs()->setValue("mflg", 7);
        // No answer has been queued for this question, and the unchanged rows and editor below
        // show that it was not taken as a Yes.
        w->btn_bar_Action(1);
        QCOMPARE(entries("id").size(), 2);
        QCOMPARE(w->dbKey(), 40);
        QCOMPARE(w->fld_entry->text(), QStringLiteral("entry"));

        mDialog::queueAnswers({0});
        w->btn_bar_Action(1);
        QCOMPARE(entries("id"), QList<QStringList>{{"41"}});
        QVERIFY(dbfix::texts(App()->path2Main(), "select id from immu").isEmpty());
        QCOMPARE(dbfix::texts(App()->path2Note(), "select id from kvJL order by id"),
                 (QList<QStringList>{{"2"}, {"3"}}));
        // The deleted entry was also the one in the editor, so the editor is emptied. Otherwise a
        // Save would try to update a row that is gone.
        QCOMPARE(w->dbKey(), 0);
        QVERIFY(w->fld_entry->text().isEmpty());
        QCOMPARE(w->list_main->rowCount(), 1);

        // Without the notes file nothing is deleted, and the user is told.
        QVERIFY(QFile::remove(App()->path2Note()));
        // 0 switches the question off, so the one message counted below is the failure and not the
        // question.
        App()->prefs()->setValue("mflg", 0);
        mDialog::resetLog();
        w->list_main->setListIndex(0);
        w->btn_bar_Action(1);
        // The entry stays because its notes couldn't be reached. Deleting it all the same would
        // leave notes behind that belong to no entry.
        QCOMPARE(entries("id"), QList<QStringList>{{"41"}});
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text,
                 QStringLiteral("Failed to delete the record from the database file bW7Knote.dat: it was moved or "
                                "removed while Halvorn was running. Nothing was deleted."));
    }

    // Clearing an abandoned new entry removes what was filed for it only once
    // the person lets the edits go (the discard question, Return keeping them,
    // while "mflg" asks); a saved one keeps it.
    void clearRemovesAttachmentsOfAbandonedEntry_data()
    {
        QTest::addColumn<QString>("how");    // "button", or "new": the list's contextual New
        QTest::addColumn<int>("mflg");
        QTest::addColumn<QString>("answer"); // "return" (the default button) or "yes"
        QTest::addColumn<bool>("cleared");
        QTest::newRow("Clear, Return keeps") << "button" << 7 << "return" << false;
        QTest::newRow("Clear, Yes discards") << "button" << 7 << "yes" << true;
        QTest::newRow("Clear, not asked") << "button" << 0 << "" << true;
        QTest::newRow("New, Return keeps") << "new" << 2 << "return" << false;
        QTest::newRow("New, Yes discards") << "new" << 2 << "yes" << true;
    }
    void clearRemovesAttachmentsOfAbandonedEntry()
    {
        QFETCH(QString, how);
        QFETCH(int, mflg);
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        wind_main *w = start();
        const qint32 key = App()->hash("Shot");
        // Used twice with the same text. The passes let the buttons take up the entry's key, and
        // category 2 is set first because the immunisation button needs it.
        const auto fill = [&] {
            fillEntry(w, "Shot");
            w->pop_class->setKey(2);
            pass(w);
            fileNote(w, "n");
            fileImmunisation(w, "Seasonal Influenza", QDate(2024, 10, 1));
        };
        fill();
        QCOMPARE(w->attachKey(), key);
        QVERIFY(w->saveEntry(true)); // saved: both stay
        QCOMPARE(entries("id"), QList<QStringList>{{QString::number(key)}});
        QCOMPARE(dbfix::texts(App()->path2Note(), "select main from kvJL").size(), 1);
        fill(); // the same text now gets the next key
        // "Shot" is stored under its hash by now, so the unsaved second entry is promised the next
        // key. Its note and record are filed under key + 1, which lets the checks below tell the
        // two entries' attachments apart.
        QCOMPARE(w->attachKey(), key + 1);
        App()->prefs()->setValue("mflg", mflg);
        mDialog::resetLog();
        // An answerer and not a queued number, since "return" has to press whatever the dialog
        // calls its default. "yes" presses button 0.
        mDialog::setAnswerer([&](const mDialog::Shown &s) { return answer == "yes" ? 0 : s.defaultButton; });
        if (how == "button") w->btn_bar_Action(3);
        else w->list_main_dataMake();
        // Goes back to pressing the last button, so later tests that queue nothing don't get this
        // test's answers.
        mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
        // One question if the bit with the value 2 is set, as in 7 and 2, and none for 0.
        QCOMPARE(mDialog::shownLog().size(), mflg & 2 ? 1 : 0);
        if (mflg & 2) QVERIFY(mDialog::shownLog().first().text.contains("discard them"));
        const QList<QStringList> mine{{QString::number(key)}}, both{{QString::number(key)}, {QString::number(key + 1)}};
        // Clearing takes what was filed under key + 1 and leaves what belongs to the saved entry.
        // If the edits are kept, both stay, because the new entry may still be saved.
        QCOMPARE(dbfix::texts(App()->path2Note(), "select main from kvJL order by main"), cleared ? mine : both);
        QCOMPARE(dbfix::texts(App()->path2Main(), "select id from immu order by id"), cleared ? mine : both);
        QCOMPARE(w->fld_entry->text(), cleared ? QString() : QString("Shot"));
        QCOMPARE(w->isChanged(), !cleared);
    }

    // An enciphering account sees plain text while the file holds Base64.
    void encipheringAccount()
    {
        Account a;
        a.encrypt = true;
        wind_main *w = start(a);
        QVERIFY(App()->userEncrypt());
        fillEntry(w, "Secret plan");
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        const QList<QStringList> rows = entries("id,desc,hide");
        QCOMPARE(rows.size(), 1);
        // The key comes from the plain text, not from the stored cipher text, so the same
        // description has the same key in an enciphering account and in a plain one.
        QCOMPARE(rows[0][0], QString::number(App()->hash("Secret plan")));
        // The comparison works because enciphering the same text with the same password gives the
        // same result. A cipher that mixed in something random would need this test to decipher
        // instead.
        QCOMPARE(rows[0][1], App()->encryptData("Secret plan", App()->userPwd(), true));
        QVERIFY(rows[0][1] != "Secret plan");
        QCOMPARE(rows[0][2], QStringLiteral("1"));
        QCOMPARE(w->list_main->cell(0, rbc_listMain::ColDesc), QStringLiteral("Secret plan"));
        // A row kept in clear stays in clear when updated.
        addEntry({3, kUser, "in clear"});
        w->list_main->update();
        w->list_main->setListIndex(rowOf(w->list_main, 3));
        w->btn_bar_Action(0);
        w->fld_entry->setText("still clear");
        pass(w);
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QCOMPARE(dbfix::texts(App()->path2Main(), "select desc, hide from main where id=3"),
                 (QList<QStringList>{{"still clear", "0"}}));
        // Loading the enciphered one gives its plain text; saving enciphers it again.
        w->list_main->setListIndex(rowOf(w->list_main, App()->hash("Secret plan")));
        w->btn_bar_Action(0);
        QCOMPARE(w->fld_entry->text(), QStringLiteral("Secret plan"));
        w->fld_entry->setText("Secret plan B");
        pass(w);
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        // The enciphered entry is the only one besides number 3, so the query finds it without its
        // key.
        QCOMPARE(dbfix::texts(App()->path2Main(), "select desc from main where id<>3"),
                 (QList<QStringList>{{App()->encryptData("Secret plan B", App()->userPwd(), true)}}));
    }

    // A text that can't be deciphered is told once, never dragged, never loaded.
    void undecipherableText()
    {
        wind_main *w = start();
        Entry e{8};
        e.desc = "not cipher text!";
        // The row is marked as enciphered although this account doesn't encipher: whether a text
        // is deciphered depends on the row and not on the account.
        e.hide = true;
        addEntry(e);
        mDialog::resetLog();
        w->list_main->update();
        QCOMPARE(w->list_main->cell(0, rbc_listMain::ColDesc), QStringLiteral("Fail"));
        QTRY_COMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, QStringLiteral("String Encryption Failed ..."));
        // Reading the list again meets the same bad row each time. One message is enough, so the
        // count has to stay at 1 once waiting messages have been given time to appear.
        for (int i = 0; i < 3; ++i) w->list_main->update(); // as each activation does
        QVERIFY(testenv::settle());
        QCOMPARE(mDialog::shownLog().size(), 1);
        w->list_main->setListIndex(0);
        QMimeData drag;
        QVERIFY(!w->list_main->DragRow(&drag, 0));
        fillEntry(w, "kept");
        // The person agrees to discard the typing, and the load then fails. The editor must still
        // hold "kept", so the text has to be deciphered before anything in the editor is replaced.
        mDialog::queueAnswers({0});
        w->btn_bar_Action(0);
        QCOMPARE(w->fld_entry->text(), QStringLiteral("kept"));
        QCOMPARE(w->dbKey(), 0);
        QVERIFY(w->isChanged());
    }

    void panel()
    {
        wind_main *w = start();
        QCOMPARE(w->centralWidget()->size(), QSize(640, 480));
        auto tops = [w] {
            return QList<int>{w->list_main->height(), w->btn_bar[0]->y(), w->btn_bar[1]->y(), w->shw_main->y()};
        };
        // The buttons and the switch sit 20 pixels below the list's height. Hiding the panel gives
        // the list 190 pixels more, from 220 to 410, and moves the three by the same amount, from
        // 240 to 430.
        QCOMPARE(tops(), (QList<int>{220, 240, 240, 240}));
        w->shw_main->click();
        QVERIFY(w->grp_main->isHidden());
        QCOMPARE(tops(), (QList<int>{410, 430, 430, 430}));
        QCOMPARE(w->shw_main->toolTip(), QStringLiteral("Show the editing panel"));
        w->shw_main->click();
        QCOMPARE(tops(), (QList<int>{220, 240, 240, 240}));
        // In a taller window the moves are the same.
        w->resize(w->width() + 60, w->height() + 100);
        // The window is 100 pixels taller, and so is the list, with the buttons following it.
        // Hiding the panel then adds the same 190 again: 320 becomes 510. Positions that were
        // remembered from the first size would fail here.
        QCOMPARE(tops(), (QList<int>{320, 340, 340, 340}));
        w->shw_main->click();
        QCOMPARE(tops(), (QList<int>{510, 530, 530, 530}));
        w->shw_main->click();
        QCOMPARE(tops(), (QList<int>{320, 340, 340, 340}));
        QCOMPARE(w->btn_bar[0]->x(), 630);
    }

    // Closing the window logs out; unsaved changes ask first, and Cancel keeps it.
    void closingLogsOut()
    {
        wind_main *w = start();
        App()->prefs()->setValue("mflg", 7);
        w->fld_entry->setText("unsaved");
        QVERIFY(!w->close()); // Cancel
        QVERIFY(w->isVisible());
        QCOMPARE(App()->journalWindow(), w);
        QCOMPARE(w->fld_entry->text(), QStringLiteral("unsaved"));
        mDialog::queueAnswers({0});
        QVERIFY(w->close());
        // A closed journal window is no longer known to the application, and the password is wiped
        // with it. The refused close above had to leave the window in place.
        QVERIFY(!App()->journalWindow());
        QVERIFY(App()->userPwd().isEmpty());
    }

    // The data folder moved away while the program runs: saving an entry tells
    // that, naming the folder; after logging out, the login window tells why it
    // can't list the accounts or check a password, never that the name or the
    // password is wrong, and counts no failed attempt.
    void dataFolderGoneWhileRunning()
    {
        wind_main *w = start();
        // The accounts table holds the MD5 digest of a password. It is set to that of "right pass"
        // so that the login further down is a correct one, and a refusal can't be put down to the
        // password.
        exec(App()->path2User(), "update logn set pwd=? where id=?",
             {QCryptographicHash::hash("right pass", QCryptographicHash::Md5), kUser});
        fillEntry(w, "written while the folder is away");
        QVERIFY(w->btn_bar[2]->isEnabled());
        const QString folder = sessionfix::dataFolder(), away = folder + QStringLiteral("-away");
        QVERIFY(QDir().rename(folder, away));
        // Puts the folder back when a failed check leaves the test early. On the normal path the
        // folder has been renamed back by then, and this second rename finds nothing under the old
        // name and just fails.
        const auto back = qScopeGuard([&] { QDir().rename(away, folder); });
        const QString gone = QStringLiteral("The data folder %1 was moved or removed while Halvorn was running.")
                                 .arg(QDir::toNativeSeparators(folder));
        mDialog::resetLog();
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text,
                 QStringLiteral("Failed to add the record to the database file bW7KkvJL.dat. ") + gone);
        QVERIFY(w->isChanged());

        mDialog::resetLog();
        // Logging out brings up the login window, which reads the accounts while the folder is
        // away. Its message is the single one counted below.
        end();
        auto *lw = qobject_cast<wind_logn *>(App()->loginWindow());
        QVERIFY(lw);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, QStringLiteral("The accounts could not be read. ") + gone);
        mDialog::resetLog();
        lw->fld_user()->setEditText(QStringLiteral("ann"));
        lw->fld_password()->setText(QStringLiteral("right pass"));
        // The timer is stopped and its step called by hand, so the login button is enabled at a
        // known moment and no later tick gets in between.
        lw->timr_updt()->stop();
        lw->timr_updt_Action();
        QVERIFY(lw->btn_login(0)->isEnabled());
        lw->btn_login(0)->click();
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, QStringLiteral("Your login could not be checked. ") + gone);
        // The password was never compared, so the attempt may not count as a wrong one, and the
        // beep must not sound either.
        QCOMPARE(lw->failedAttempts(), 0);
        QCOMPARE(mDialog::beepCount(), 0);
        // Back in its place, the same login goes in.
        QVERIFY(QDir().rename(away, folder));
        // Nothing is typed again: the window still holds the name and the password after the
        // failed check, and the same click succeeds once the folder is there.
        lw->btn_login(0)->click();
        QVERIFY(App()->journalWindow());
    }
};

// Builds the program's main with JournalApp as the application object, which app() relies on for
// its cast and failedSaveKeepsEditor for the failing cipher.
HALVORN_TEST_MAIN_APP(TestJournal, JournalApp)
#include "tst_journal.moc"
