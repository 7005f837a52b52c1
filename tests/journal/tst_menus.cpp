// The journal window's menus: which items it enables; the File commands; the
// View filter and the header's order; Find, Find Next, Find Previous and Go
// To over the rows shown; the Window and Help commands.
#include "JournalFixture.h"

#include "DialogDriver.h"
#include "ExportAssistant.h"
#include "Menus.h"
#include "dialogs/wind_about.h"
#include "dialogs/wind_goto.h"
#include "dialogs/wind_srchMain.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace jfix;

namespace {
// The journal window with its later seams recorded.
class MenuMain : public wind_main {
public:
    // Count the calls that reach the two window commands; windowCommands() expects exactly one of
    // each.
    int categories = 0;
    int bio = 0;
    QList<qint32> reports;
    // These overrides don't call the base class, so a command is only recorded and no further
    // window or report comes up in the middle of a test.
    void openCategories() override { ++categories; }
    void openBio() override { ++bio; }
    void sendReport(qint32 userID) override { reports << userID; }
};

// Puts MenuMain in the place of the journal window for the whole run. The cast in menuWin() rests
// on this.
class MenuApp : public kvJL_logn {
public:
    using kvJL_logn::kvJL_logn;

protected:
    QWidget *makeJournalWindow() override { return new MenuMain; }
};

// The cast is unchecked: it holds because MenuApp::makeJournalWindow() returns a MenuMain. A null
// win() stays null, which startWith() tests for.
MenuMain *menuWin() { return static_cast<MenuMain *>(win()); }

// The pages the system's browser was asked to open.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // help() registers this slot with QDesktopServices by its name as a string, so renaming it
    // breaks that test at run time and not at compile time.
    void open(const QUrl &url) { opened << url; }
};

// The start of the query the list is expected to run. The View's condition and then the order
// clause are appended as they are, which is why the expected pieces in view_data() and
// order_data() begin with a space.
const QString kSelect = QStringLiteral("select id,priv,evnt,desc,sdat,edat,dunk,clas,hide from main where ownr=?");
// Key of the category "Knee". fiveEntries() refers to it, but the category's row exists only in
// tests that also run addKnee().
constexpr qint32 kKnee = 40;

// The session in front, its list filled from the rows given.
MenuMain *startWith(const QList<Entry> &rows, const std::function<void()> &beforeLogin = {})
{
    // beforeLogin is for rows that must be in the database before the window is built, such as the
    // categories its pop-ups offer.
    start({}, beforeLogin);
    MenuMain *w = menuWin();
    if (!w) return nullptr;
    // The entries go into the database behind the window's back, so the list shows them only after
    // the update() that follows.
    for (const Entry &e : rows) addEntry(e);
    w->list_main->update();
    w->activateWindow();
    // Keys and focus need an active window. A null return covers both a missing window and one
    // that never became active, so callers check the result before using it.
    if (!QTest::qWaitForWindowActive(w)) return nullptr;
    w->list_main->setFocus();
    return w;
}

// Five entries: descriptions, start dates and categories to search.
QList<Entry> fiveEntries()
{
    // The expected rows in the tests below are worked out from this set. In key order the row is
    // the id less one. Two descriptions start with "apple", only row 2 is private, rows 1 and 3
    // are Events, and the start dates are all different and not in row order. Changing an entry
    // shifts results in many tables.
    return {{.id = 1, .desc = "apple", .sdat = "2009-03-15"},
            {.id = 2, .desc = "pear", .event = true, .sdat = "2010-11-02", .clas = kKnee},
            {.id = 3, .desc = "apple pie", .sdat = "2009-12-03", .priv = true},
            {.id = 4, .desc = "Annual Flu shot", .event = true, .sdat = "2011-03-01", .clas = kKnee},
            {.id = 5, .desc = "walk", .sdat = "2012-07-20"}};
}

void addKnee()
{
    // The key is given explicitly so that it matches the clas value in the entries.
    exec(App()->path2Main(), "insert into clas (id,name,ownr,vers) values (?,?,?,?)",
         {kKnee, mDatabase::text("Knee"), kUser, mDatabase::text("1.0")});
}

// The journal's items enabled by the enabling pass, in menu order (the Edit
// menu's text items, which the focused control answers, left out).
bool choose(const QString &name, int index);

// Gives the names without "mi_", joined by spaces, such as "file_3 file_4". Tests compare the
// whole string or look for a run of neighbours in it, so both the order and the single spaces
// matter.
QString enabledItems()
{
    choose(QString(), 0); // brings the window to the front
    // The items keep the state of the last pass, so one is run here before isEnabled() is read.
    mbar_main::instance()->enableItems();
    QStringList on;
    for (QAction *a : mbar_main::instance()->items()) {
        const QString name = mbar_main::itemName(a);
        // itemName() gives the name shared by a menu's items, without the index, so one comparison
        // leaves out the whole Edit menu. The object name used below carries the index, as in
        // "file_3".
        if (a->isSeparator() || name == "mi_edit" || name == "mi_quit" || !a->isEnabled()) continue;
        on << a->objectName().remove("mi_");
    }
    return on.join(' ');
}

// Chooses an item with the journal window in front (a closed dialog gives the
// activation back only later).
bool choose(const QString &name, int index)
{
    // Without a window, as after a log out, or with a hidden one, there is nothing to bring to the
    // front and the command is dispatched directly.
    if (QWidget *w = win(); w && w->isVisible() && QApplication::activeWindow() != w) {
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) return false;
    }
    // The result tells whether the command was taken. cancelledFindDropsCriteria() counts on false
    // for a disabled Find Next.
    return mbar_main::instance()->dispatch(name, index);
}

QList<int> selectedRows(rbc_listMain *list)
{
    // Rows are collected from the top down, so the result is ascending and can be compared with a
    // literal list such as {1, 3}.
    QList<int> rows;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->isRowSelected(r)) rows << r;
    return rows;
}

void selectOnly(rbc_listMain *list, const QList<int> &rows)
{
    // Setting a row adds it to the selection, so the old selection has to be cleared first. An
    // empty list of rows leaves nothing selected.
    list->clearSelection();
    for (int r : rows) list->setRowSelected(r, true);
}

// Find... through the dialog with the criteria "type/flag/value" ("cancel" presses Cancel).
void find(const QString &criteria)
{
    // split() keeps empty parts, so "0/0/" still has a third part, the empty text. A value
    // containing a slash would be cut short.
    const QStringList p = criteria.split('/');
    // The driver has to be in place before the command below, because the dialog is shown and
    // answered while choose() is still running. Holding it in a local keeps it until the function
    // returns.
    const auto drive = dialogDriver::whenShown<wind_srchMain>([p](wind_srchMain *d) {
        if (p.first() == "cancel") {
            d->btn_srch[1]->click();
            return;
        }
        const int type = p[0].toInt(), flag = p[1].toInt();
        // The type is 0 for text, 1 for start date and 2 for category. pop_srch[0] picks it, and
        // each type has its own condition pop-up at type + 1. So "1/1/3" picks the start date,
        // puts "3" into fld_srch[1] and sets pop_srch[2] to 1, the month.
        d->pop_srch[0]->setCurrentIndex(type);
        if (type == 0) d->fld_srch[0]->setText(p[2]);
        if (type == 1) d->fld_srch[1]->setText(p[2]);
        // findText() gives -1 for a name that isn't offered, which would leave the pop-up without
        // a choice. A criterion with "Knee" therefore needs addKnee() before login.
        if (type == 2) d->pop_class->setCurrentIndex(d->pop_class->findText(p[2]));
        d->pop_srch[type + 1]->setCurrentIndex(flag);
        d->btn_srch[0]->click();
    });
    // A failed check here marks the test as failed but returns only from find(); the calling test
    // goes on.
    QVERIFY(choose("mi_navi", 0));
}
} // namespace

// Each test opens a session of its own through startWith() or start(), so entries and selection
// don't carry over. Preferences are set through App() inside the tests, and several tests put them
// back at the end.
class TestMenus : public QObject {
    Q_OBJECT

private slots:
    // Only the last session is closed here; the tests leave theirs for the next start to replace.
    void cleanupTestCase() { end(); }

    // ---- enabling -----------------------------------------------------------------

    void enabling_data()
    {
        // "enabled" is the exact string expected from enabledItems(), so an item too many fails as
        // surely as one missing.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("prefs"); // key=value, bool for wtQn and alog
        QTest::addColumn<QString>("enabled");
        // Three groups shared by the rows below: items that are on in each of them, File items
        // that need entries in the list, and those between File and View. navi_1 and navi_2 are
        // absent from the last group because no search has been made yet.
        const QString always = "view_0 view_1 view_2 view_3 wind_0 wind_1 wind_2 wind_3 about bw7K_0 bw7K_1";
        const QString listed = "file_4 file_5 file_6 file_7";
        const QString search = "prefs navi_0 navi_3 ";
        // Import... is on without entries: an export comes back into a new account.
        QTest::newRow("empty journal") << 0 << QList<int>{} << "" << QStringList{}
                                       << "file_3 file_4 file_8 prefs " + always;
        // Text in the editor adds file_0, Save Record, and nothing else, even when the journal has
        // no entries.
        QTest::newRow("empty, changed editor")
            << 0 << QList<int>{} << "Cold" << QStringList{} << "file_0 file_3 file_4 file_8 prefs " + always;
        QTest::newRow("rows, none selected")
            << 3 << QList<int>{} << "" << QStringList{} << "file_3 " + listed + " file_8 " + search + always;
        // file_1 and file_2, Edit and Delete, need exactly one selected row: they are on here and
        // off in the next case, where two rows are selected.
        QTest::newRow("one selected") << 3 << QList<int>{1} << "" << QStringList{}
                                      << "file_1 file_2 file_3 " + listed + " file_8 " + search + always;
        QTest::newRow("two selected") << 3 << QList<int>{0, 2} << "" << QStringList{}
                                      << "file_3 " + listed + " file_8 " + search + always;
        QTest::newRow("changed, one selected")
            << 3 << QList<int>{0} << "Cold" << QStringList{}
            << "file_0 file_1 file_2 file_3 " + listed + " file_8 " + search + always;
        // Log Out as Close Window: both log out.
        QTest::newRow("automatic login") << 3 << QList<int>{} << "" << QStringList{"alog=true"}
                                         << "file_3 " + listed + " file_8 " + search + always;
        // The report item depends on the switch wtQn, on mhst and on mprt. This case leaves out
        // the port and the next one turns off the switch; file_9 must be missing in both.
        QTest::newRow("report without port") << 3 << QList<int>{} << "" << QStringList{"wtQn=true", "mhst=host"}
                                             << "file_3 " + listed + " file_8 " + search + always;
        QTest::newRow("report switched off")
            << 3 << QList<int>{} << "" << QStringList{"wtQn=false", "mhst=host", "mprt=3306"}
            << "file_3 " + listed + " file_8 " + search + always;
        // file_9 stands between file_5 and file_6 because the string follows the order in the
        // menu, not the index.
        QTest::newRow("report on") << 3 << QList<int>{} << "" << QStringList{"wtQn=true", "mhst=host", "mprt=3306"}
                                   << "file_3 file_4 file_5 file_9 file_6 file_7 file_8 " + search + always;
        // A complete report setup isn't enough: without entries file_9 stays off.
        QTest::newRow("report on, empty journal")
            << 0 << QList<int>{} << "" << QStringList{"wtQn=true", "mhst=host", "mprt=3306"}
            << "file_3 file_4 file_8 prefs " + always;
    }
    void enabling()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(QString, typed);
        QFETCH(QStringList, prefs);
        QList<Entry> entries;
        // Only the ids are set, since the number of rows is all that counts here.
        for (int i = 1; i <= rows; ++i) entries << Entry{.id = i};
        MenuMain *w = startWith(entries);
        QVERIFY(w);
        // Set after the login, so "alog" affects only the enabling and not how this session began.
        // section('=', 1) takes everything after the first equals sign. The two switches are
        // stored as bool, the other values as text.
        for (const QString &p : prefs) {
            const QString key = p.section('=', 0, 0), value = p.section('=', 1);
            if (key == "wtQn" || key == "alog") App()->prefs()->setValue(key, value == "true");
            else App()->prefs()->setValue(key, value);
        }
        selectOnly(w->list_main, selected);
        if (!typed.isEmpty()) w->fld_entry->setText(typed);
        // QTEST compares with the column of that name in the data row, so "enabled" isn't fetched
        // above.
        QTEST(enabledItems(), "enabled");
        // Find Next and Find Previous come with kept criteria.
        if (rows > 0) {
            find("0/0/x");
            // A match would have moved the selection, so the case's own selection is put back. The
            // criteria are kept either way.
            selectOnly(w->list_main, selected);
            // With criteria kept, all four search items are on and stand side by side in the
            // string.
            QVERIFY(enabledItems().contains("navi_0 navi_1 navi_2 navi_3"));
        }
        // Both switches are turned off again so that the next data row starts without them.
        App()->prefs()->setValue("alog", false);
        App()->prefs()->setValue("wtQn", false);
    }

    // Edit and Delete, buttons and File items, follow the selection that a
    // reload leaves: a View change, a sort, a deletion.
    void enablingFollowsReload_data()
    {
        // The selection is kept by position, not by entry, and the cases follow from that. A
        // position beyond the end of the reloaded list is lost.
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("oneLeft"); // exactly one row selected afterwards
        // Rows: 0 apple, 1 pear (Event), 2 apple pie (private), 3 Annual Flu shot (Event), 4 walk.
        QTest::newRow("Private leaves no row at 2") << 2 << "view 0" << false;
        // Events shows two rows, pear and Annual Flu shot, so position 1 still exists, though it
        // now holds another entry. Under Private there is one row, and position 2 is gone.
        QTest::newRow("Events keep row 1") << 1 << "view 2" << true;
        // Position 0 exists in the one-row Private list as well as in the full list, so the
        // selection lasts through both reloads.
        QTest::newRow("Private, back to All") << 0 << "view 0, view 3" << true;
        QTest::newRow("sort keeps the position") << 4 << "sort" << true;
        // Four rows remain after the deletion, 0 to 3, so position 4 has nothing to select.
        QTest::newRow("delete the last row") << 4 << "delete" << false;
        // The row below moves up into position 1 and is the one selected afterwards.
        QTest::newRow("delete a middle row") << 1 << "delete" << true;
    }
    void enablingFollowsReload()
    {
        QFETCH(int, selected);
        QFETCH(QString, change);
        QFETCH(bool, oneLeft);
        MenuMain *w = startWith(fiveEntries());
        QVERIFY(w);
        // With mflg at 0 the deletion goes through without a question, and no answer is queued
        // here. deleteRecord() sets 7 and expects the question. The value is set back to 7 at the
        // end.
        App()->prefs()->setValue("mflg", 0);
        selectOnly(w->list_main, {selected});
        // The buttons take their state from this pass, so it has to run between a change of
        // selection and the checks on them.
        pass(w);
        QVERIFY(w->btn_bar[0]->isEnabled() && w->btn_bar[1]->isEnabled());
        QVERIFY(enabledItems().contains("file_1 file_2"));
        // Steps are parted by a comma and a space and run in order: "view 0, view 3" chooses
        // Private and then All.
        for (const QString &step : change.split(", ")) {
            if (step.startsWith("view")) QVERIFY(choose("mi_view", step.section(' ', 1).toInt()));
            if (step == "sort") {
                // HeaderPressed() takes the direction from the header's indicator, so the
                // indicator is set first, as a real click would have done.
                w->list_main->header()->setSortIndicator(rbc_listMain::ColDesc, Qt::DescendingOrder);
                QVERIFY(w->list_main->HeaderPressed(rbc_listMain::ColDesc));
            }
            if (step == "delete") w->btn_bar[1]->click();
        }
        QCOMPARE(w->list_main->selectedCount(), oneLeft ? 1 : 0);
        // After a reload the update timer must still be running. The test doesn't wait for it but
        // makes the pass itself.
        QVERIFY(w->timr_updt->isActive());
        pass(w);
        QCOMPARE(w->btn_bar[0]->isEnabled(), oneLeft);
        QCOMPARE(w->btn_bar[1]->isEnabled(), oneLeft);
        QCOMPARE(enabledItems().contains("file_1 file_2"), oneLeft);
        App()->prefs()->setValue("mflg", 7);
    }

    // A changed editor without a description offers no Save, as the Save button.
    void saveNeedsADescription()
    {
        MenuMain *w = startWith({});
        QVERIFY(w);
        // Ticking Private changes the editor and leaves the description empty, which is just the
        // state wanted here.
        w->chk_private->click();
        QVERIFY(w->isChanged());
        QVERIFY(!enabledItems().contains("file_0"));
    }

    // ---- File ---------------------------------------------------------------------

    // Save Record stores as the Save button does, stop-date check included.
    void saveRecord()
    {
        MenuMain *w = startWith({{.id = 7, .desc = "old"}});
        QVERIFY(w);
        w->fld_entry->setText("Cold");
        w->rb_type[1]->click();
        pass(w);
        typeDate(w->fld_start, QDate(2024, 3, 5));
        // The stop date lies four days before the start date, so the save must be refused with one
        // message, the stored entries must stay at one and the editor must stay changed.
        typeDate(w->fld_stop, QDate(2024, 3, 1));
        mDialog::resetLog();
        choose("mi_file", 0);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, wind_main::kStopMessage);
        QCOMPARE(entries("desc").size(), 1);
        QVERIFY(w->isChanged());

        // Now the stop date follows the start date. The same command stores a second entry and
        // empties the editor, whose key is 0 when it holds no stored entry.
        typeDate(w->fld_stop, QDate(2024, 3, 9));
        choose("mi_file", 0);
        QCOMPARE(entries("desc").size(), 2);
        QVERIFY(entries("desc,edat").contains(QStringList{"Cold", "2024-03-09"}));
        QCOMPARE(w->fld_entry->text(), QString());
        QCOMPARE(w->dbKey(), 0);
        QVERIFY(!w->isChanged());

        // An entry loaded with Edit Record is committed to its key.
        selectOnly(w->list_main, {rowOf(w->list_main, 7)});
        // Edit Record puts the entry's key into the editor. The save after it then writes to entry
        // 7, which the check on the id together with the description shows.
        choose("mi_file", 1);
        QCOMPARE(w->dbKey(), 7);
        w->fld_entry->setText("older");
        choose("mi_file", 0);
        QVERIFY(entries("id,desc").contains(QStringList{"7", "older"}));
        QCOMPARE(w->dbKey(), 0);
    }

    // Delete Record asks first and clears the editor holding that entry.
    void deleteRecord_data()
    {
        // The number is the position of the button in the question, as queueAnswers() takes it.
        QTest::addColumn<int>("answer"); // 0 Yes, 1 Cancel
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("confirmed") << 0 << 1;
        QTest::newRow("cancelled") << 1 << 2;
    }
    void deleteRecord()
    {
        QFETCH(int, answer);
        MenuMain *w = startWith({{.id = 7, .desc = "flu"}, {.id = 8, .desc = "cold"}});
        QVERIFY(w);
        // Turns the question on; enablingFollowsReload() uses 0 to delete without one.
        App()->prefs()->setValue("mflg", 7);
        selectOnly(w->list_main, {rowOf(w->list_main, 7)});
        // The entry is loaded into the editor first, so that the test can tell whether the
        // deletion also clears an editor that holds the deleted entry.
        choose("mi_file", 1);
        QCOMPARE(w->fld_entry->text(), QStringLiteral("flu"));
        mDialog::resetLog();
        // The answer must be queued before the command, which asks and gets its answer before it
        // returns.
        mDialog::queueAnswers({answer});
        choose("mi_file", 2);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QTEST(int(entries("id").size()), "rowsLeft");
        // Yes empties the editor and sets its key to 0, since the entry is gone. Cancel must leave
        // both the text and key 7 untouched.
        QCOMPARE(w->fld_entry->text(), answer == 0 ? QString() : QStringLiteral("flu"));
        QCOMPARE(w->dbKey(), answer == 0 ? 0 : 7);
    }

    void logOutAndReport()
    {
        MenuMain *w = startWith({{.id = 1}});
        QVERIFY(w);
        // All three settings are needed for the report item to be on, as the cases of
        // enabling_data() show.
        App()->prefs()->setValue("wtQn", true);
        App()->prefs()->setValue("mhst", "host");
        App()->prefs()->setValue("mprt", "3306");
        choose("mi_file", 9);
        // The command must pass on the key of the user who is logged in; MenuMain::sendReport()
        // only records it.
        QCOMPARE(w->reports, QList<qint32>{kUser});
        App()->prefs()->setValue("wtQn", false);
        // The commands that come later are taken without a word.
        // (Export shows its assistant: cancelled, it writes and says nothing.)
        QTimer::singleShot(0, [] {
            // The timer fires once an event loop runs, which is the assistant's own loop while the
            // choice below waits for it. The dialog is looked up by its object name among the
            // visible top-level windows, and rejecting it lets the command return.
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *a = qobject_cast<QDialog *>(t); a && a->isVisible() && t->objectName() == "wind_xprt")
                    a->reject();
        });
        for (int i : {4, 5, 6, 7}) choose("mi_file", i);
        QVERIFY(mDialog::shownLog().isEmpty());

        // A new session, because Log Out ends it: the window must be gone and the password kept
        // for the session must be cleared.
        w = startWith({});
        QVERIFY(w);
        choose("mi_file", 8);
        QVERIFY(!App()->journalWindow());
        QVERIFY(App()->userPwd().isEmpty());
    }

    // Under automatic login Log Out, Close Window and their keys all log out
    // alike (the next start logs in again).
    void logOutWays_data()
    {
        QTest::addColumn<QString>("way");
        // The text is both the name of the case and its input: the last two are parsed as key
        // sequences in the test.
        for (const char *way : {"Log Out", "Close Window", "Ctrl+Shift+L", "Ctrl+W"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void logOutWays()
    {
        QFETCH(QString, way);
        MenuMain *w = startWith({});
        QVERIFY(w);
        App()->prefs()->setValue("alog", true);
        // A failed check returns early from the test. The guard still turns automatic login off,
        // so later tests don't start with it on.
        auto reset = qScopeGuard([] { App()->prefs()->setValue("alog", false); });
        if (way == "Log Out") QVERIFY(choose("mi_file", 8));
        else if (way == "Close Window") QVERIFY(choose("mi_file", 3));
        else {
            const QKeySequence key(way);
            // The key goes to the control that has the focus, as it would from the keyboard, so
            // the shortcut has to work from there.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key[0].key()), key[0].keyboardModifiers());
        }
        QVERIFY(!App()->journalWindow());
        QVERIFY(App()->userPwd().isEmpty());
    }

    // ---- View and order -----------------------------------------------------------

    void view_data()
    {
        // "condition" is the text added to the query for each View, and "keys" are the entries
        // that must then be shown. An entry is either a Milestone (evnt=0) or an Event (evnt=1);
        // Private cuts across both.
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("Private") << 0 << " and priv=1" << QStringList{"3"};
        QTest::newRow("Milestones") << 1 << " and evnt=0" << QStringList{"1", "3", "5"};
        QTest::newRow("Events") << 2 << " and evnt=1" << QStringList{"2", "4"};
        QTest::newRow("All") << 3 << "" << QStringList{"1", "2", "3", "4", "5"};
    }
    void view()
    {
        QFETCH(int, item);
        QFETCH(QString, condition);
        // The extra private entry belongs to another user. Its key 9 is in none of the expected
        // lists, so a View that forgot the owner would fail, Private and All above all.
        MenuMain *w = startWith(fiveEntries() << Entry{.id = 9, .owner = kOther, .priv = true});
        QVERIFY(w);
        QCOMPARE(w->list_main->viewCondition(), QString()); // every session starts with All
        QVERIFY(choose("mi_view", item));
        // The four items behave as one choice: the chosen one is checked and the other three are
        // not.
        for (int i = 0; i < 4; ++i) QCOMPARE(mi_view(i)->isChecked(), i == item);
        QCOMPARE(w->list_main->viewCondition(), condition);
        QCOMPARE(w->list_main->query(), kSelect + condition);
        QTEST(cellsOf(w->list_main, rbc_listMain::ColKey), "keys");
    }

    // A View without entries leaves the View items available; All brings them back.
    void emptyViewKeepsViewItems()
    {
        // Neither entry is private, so the Private View is empty although the journal isn't.
        MenuMain *w = startWith({{.id = 1}, {.id = 2, .event = true}});
        QVERIFY(w);
        QVERIFY(choose("mi_view", 0));
        QCOMPARE(w->list_main->rowCount(), 0);
        QVERIFY(enabledItems().contains("view_0 view_1 view_2 view_3"));
        // Find needs rows in the list as shown, so it is off while the View is empty.
        QVERIFY(!enabledItems().contains("navi_0"));
        QVERIFY(choose("mi_view", 3));
        QCOMPARE(w->list_main->rowCount(), 2);
        // A new session starts with All again.
        QVERIFY(choose("mi_view", 2));
        // The session before ended with Events chosen. The new entry is a Milestone, so if that
        // View had carried over the list would have no rows instead of one.
        w = startWith({{.id = 1}});
        QVERIFY(mi_view(3)->isChecked() && !mi_view(2)->isChecked());
        QCOMPARE(w->list_main->rowCount(), 1);
    }

    void order_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("clause");
        QTest::addColumn<QStringList>("shown"); // the cells of the column, top down
        const int asc = Qt::AscendingOrder, desc = Qt::DescendingOrder;
        // Each list gives a column's cells from the top for the ascending order. "Annual Flu shot"
        // comes first whether or not the sort heeds case, because "A" sorts before "a" and "An"
        // before "ap".
        const QStringList texts{"Annual Flu shot", "apple", "apple pie", "pear", "walk"};
        const QStringList began{"2009-03-15", "2009-12-03", "2010-11-02", "2011-03-01", "2012-07-20"};
        // order() gives a stop date to two entries only; the three without one come first when
        // ascending.
        const QStringList ended{"", "", "", "2010-12-01", "2011-04-01"};
        // Category orders by key: "Knee" (40) before "Back" (50), whatever their names.
        const QStringList classes{"----", "----", "Knee", "Knee", "Back"};
        // Plain reversal is enough for the descending cases, ties included, because only the cells
        // of the sorted column are compared and equal cells look alike.
        auto reversed = [](const QStringList &l) { return QStringList(l.rbegin(), l.rend()); };
        QTest::newRow("entries asc") << int(rbc_listMain::ColDesc) << asc << " order by desc asc" << texts;
        QTest::newRow("entries desc") << int(rbc_listMain::ColDesc) << desc << " order by desc desc" << reversed(texts);
        QTest::newRow("began asc") << int(rbc_listMain::ColSdat) << asc << " order by sdat asc" << began;
        QTest::newRow("began desc") << int(rbc_listMain::ColSdat) << desc << " order by sdat desc" << reversed(began);
        QTest::newRow("ended asc") << int(rbc_listMain::ColEdat) << asc << " order by edat asc" << ended;
        QTest::newRow("ended desc") << int(rbc_listMain::ColEdat) << desc << " order by edat desc" << reversed(ended);
        QTest::newRow("category asc") << int(rbc_listMain::ColClas) << asc << " order by clas asc" << classes;
        QTest::newRow("category desc") << int(rbc_listMain::ColClas) << desc << " order by clas desc"
                                       << reversed(classes);
        // A column other than the four sortable ones adds no clause, and the list stays in key
        // order. order() therefore reads the key column in this case.
        QTest::newRow("other column") << int(rbc_listMain::ColDunk) << asc << ""
                                      << QStringList{"1", "2", "3", "4", "5"};
    }
    void order()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(QString, clause);
        // The fixture has no stop dates and only one category, so both are added here to give the
        // sorts something to order. The stop dates go to the two Events.
        QList<Entry> rows = fiveEntries();
        rows[1].edat = "2010-12-01";
        rows[3].edat = "2011-04-01";
        rows[4].clas = 50;
        // Both categories are inserted before login. "Back" has the higher key, 50, but the
        // earlier name, so sorting by name would give a different order from the one expected.
        MenuMain *w = startWith(rows, [] {
            addKnee();
            exec(App()->path2Main(), "insert into clas (id,name,ownr,vers) values (50,'Back',?,'1.0')", {kUser});
        });
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        list->header()->setSortIndicator(column, Qt::SortOrder(direction));
        QVERIFY(list->HeaderPressed(column));
        QCOMPARE(list->orderClause(), clause);
        QCOMPARE(list->query(), kSelect + clause);
        QTEST(cellsOf(list, column == rbc_listMain::ColDunk ? int(rbc_listMain::ColKey) : column), "shown");
        // The View and the order go together.
        QVERIFY(choose("mi_view", 2));
        // The condition has to come before the order clause, as SQL requires, and choosing a View
        // must not drop the order.
        QCOMPARE(list->query(), kSelect + " and evnt=1" + clause);
    }

    // Clicks on one header alternate the direction; the selected position stays.
    void headerClicks()
    {
        MenuMain *w = startWith(fiveEntries());
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        // Only the position is followed through the clicks; the entry at it changes.
        selectOnly(list, {1});
        QHeaderView *h = list->header();
        // The shown columns fill the list from its left edge.
        QCOMPARE(h->sectionViewportPosition(rbc_listMain::ColDesc), 0);
        // The right edge of the last shown column must lie inside the viewport, so that the
        // computed click points hit a visible section.
        QVERIFY(h->sectionViewportPosition(rbc_listMain::ColClas) + h->sectionSize(rbc_listMain::ColClas)
                <= list->viewport()->width());
        auto click = [&] {
            // The point lies just inside the Began section, at half its height, and is worked out
            // anew for each click.
            const QPoint at(h->sectionViewportPosition(rbc_listMain::ColSdat) + 5, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        };
        click();
        const QString first = list->orderClause();
        // The direction of the first click isn't prescribed, only that it sorts by start date. The
        // second click is then checked against whichever came first.
        QVERIFY2(first == " order by sdat asc" || first == " order by sdat desc", qPrintable(first));
        const QStringList keys = cellsOf(list, rbc_listMain::ColKey);
        click();
        QCOMPARE(list->orderClause(), first.endsWith("asc") ? " order by sdat desc" : " order by sdat asc");
        // The second order is the exact reverse of the first only because the five start dates
        // differ; entries with equal dates might keep their order.
        QStringList reversed(keys.rbegin(), keys.rend());
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), reversed);
        // Ascending by date the keys run 1, 3, 2, 4, 5, so row 1 holds key 3; descending it holds
        // key 4. The selection stays on row 1 in both.
        QCOMPARE(selectedRows(list), QList<int>{1});
    }

    // ---- Search -------------------------------------------------------------------

    void search_data()
    {
        // The first number in "rows" is the row after Find, and each step adds one more; -1 means
        // that nothing is selected. A search begins beside the selected row and comes back to that
        // row last.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("criteria");  // type/flag/value
        QTest::addColumn<QStringList>("steps"); // next, prev, none (clear the selection)
        QTest::addColumn<QList<int>>("rows");   // the selected row after Find and each step
        // Rows: 0 apple 2009-03-15 ----, 1 pear 2010-11-02 Knee, 2 apple pie
        // 2009-12-03 ----, 3 Annual Flu shot 2011-03-01 Knee, 4 walk 2012-07-20 ----.
        QTest::newRow("starts with, wraps")
            << QList<int>{1} << "0/0/apple" << QStringList{"next", "next"} << QList<int>{2, 0, 2};
        // Find goes down from row 1 to row 2. Find Previous then goes up to row 0, and from there
        // past the top to row 2 again.
        QTest::newRow("previous wraps") << QList<int>{1} << "0/0/apple" << QStringList{"prev", "prev"}
                                        << QList<int>{2, 0, 2};
        // Upper and lower case count as equal. Row 2 is the only match, so Find Next goes all the
        // way round and ends on it again.
        QTest::newRow("ends with, any case") << QList<int>{0} << "0/1/PIE" << QStringList{"next"} << QList<int>{2, 2};
        QTest::newRow("contains") << QList<int>{0} << "0/2/Flu" << QStringList{} << QList<int>{3};
        // Rows 1, 3 and 4 lack the text, so from row 0 the search visits them in turn.
        QTest::newRow("does not contain")
            << QList<int>{0} << "0/3/APPLE" << QStringList{"next", "next"} << QList<int>{1, 3, 4};
        // The starting row is tried last, not left out: with pear as the only match, each search
        // returns to row 1.
        QTest::newRow("only the selected matches")
            << QList<int>{1} << "0/0/pear" << QStringList{"next", "prev"} << QList<int>{1, 1, 1};
        QTest::newRow("no match keeps the row")
            << QList<int>{2} << "0/2/zzz" << QStringList{"prev"} << QList<int>{2, 2};
        // With several rows selected and no match, listIndex() still reports the first of them.
        QTest::newRow("no match, first of several") << QList<int>{1, 3} << "0/2/zzz" << QStringList{} << QList<int>{1};
        // The search starts from the upper of the two selected rows: row 2 is the next match after
        // row 1.
        QTest::newRow("several selected: from the first")
            << QList<int>{1, 3} << "0/0/apple" << QStringList{} << QList<int>{2};
        // Without a selection no row may be skipped, so the search starts with row 0 itself and
        // finds pear at row 1.
        QTest::newRow("none selected: every row from the first")
            << QList<int>{} << "0/0/pear" << QStringList{"next"} << QList<int>{1, 1};
        QTest::newRow("none selected, no match: still none")
            << QList<int>{} << "0/2/zzz" << QStringList{"next", "prev"} << QList<int>{-1, -1, -1};
        // The step "none" clears the selection. Find Previous then starts with the last row and
        // goes up: rows 4 and 3 don't match, row 2 does.
        QTest::newRow("none selected, previous from the end")
            << QList<int>{} << "0/0/apple" << QStringList{"none", "prev"} << QList<int>{0, -1, 2};
        QTest::newRow("empty text starts every row")
            << QList<int>{2} << "0/0/" << QStringList{"prev"} << QList<int>{3, 2};
        // Rows 0 and 2 are from 2009: Find goes from 0 to 2, and Find Next wraps round to 0.
        QTest::newRow("year") << QList<int>{0} << "1/0/2009" << QStringList{"next"} << QList<int>{2, 0};
        // March is the month of rows 0 and 3. "3" and "03" must find the same rows, while the name
        // of a month finds none.
        QTest::newRow("month 3") << QList<int>{1} << "1/1/3" << QStringList{"next"} << QList<int>{3, 0};
        QTest::newRow("month 03") << QList<int>{1} << "1/1/03" << QStringList{} << QList<int>{3};
        QTest::newRow("month March finds nothing") << QList<int>{1} << "1/1/March" << QStringList{} << QList<int>{1};
        // The day is compared as a whole: 2010-11-02 in row 1 matches 2, but the 20th in row 4
        // would not.
        QTest::newRow("day") << QList<int>{0} << "1/2/2" << QStringList{} << QList<int>{1};
        // Rows without a category show "----" in the list, but the search names them
        // UNCATEGORIZED. From row 0 these are row 2 and then row 4.
        QTest::newRow("category is none")
            << QList<int>{0} << "2/0/UNCATEGORIZED" << QStringList{"next"} << QList<int>{2, 4};
        QTest::newRow("category is not none") << QList<int>{1} << "2/1/UNCATEGORIZED" << QStringList{} << QList<int>{3};
        // Knee is the category of rows 1 and 3. From row 4 Find wraps to row 1, and Find Previous
        // wraps the other way to row 3.
        QTest::newRow("category by name") << QList<int>{4} << "2/0/Knee" << QStringList{"prev"} << QList<int>{1, 3};
    }
    void search()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QString, criteria);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, rows);
        // The category has to exist before login so that the dialog's pop-up can offer "Knee".
        MenuMain *w = startWith(fiveEntries(), addKnee);
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        selectOnly(list, selected);
        find(criteria);
        QList<int> seen{list->listIndex()};
        // A match is selected alone; no match leaves the selection as it was.
        const QList<int> after = selectedRows(list);
        // Either the match alone is selected or the selection is unchanged. The second half is
        // needed for the case with rows 1 and 3 selected and no match.
        QVERIFY(after == QList<int>{rows.first()} || after == selected);
        for (const QString &step : steps) {
            if (step == "none") list->clearSelection();
            else QVERIFY(choose("mi_navi", step == "next" ? 1 : 2));
            seen << list->listIndex();
        }
        QCOMPARE(seen, rows);
    }

    // Ctrl+F, a term typed at once and Return: the search is for that term
    // (the keys go into the search text, not into the "Search for" pop-up).
    void findByKeys()
    {
        MenuMain *w = startWith(fiveEntries());
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        selectOnly(list, {0});
        // Set by the driver once its steps have run; without it, a dialog that never appeared
        // could go unnoticed.
        bool ran = false;
        const auto drive = dialogDriver::whenShown<wind_srchMain>(
            [](wind_srchMain *d) {
                // The application has a focused control in the dialog only once the dialog is
                // active.
                d->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(d));
                // The test deliberately sets no focus. It types wherever the dialog has put it,
                // which is the very thing being checked.
                QWidget *focus = QApplication::focusWidget();
                QVERIFY(focus);
                QTest::keyClicks(focus, "walk");
                QTest::keyClick(focus, Qt::Key_Return);
            },
            &ran);
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(ran);
        // The search result is read only after the dialog has closed.
        QTRY_VERIFY(!dialogDriver::findShown<wind_srchMain>());
        QCOMPARE(list->cell(list->listIndex(), rbc_listMain::ColDesc), QStringLiteral("walk"));
    }

    // Cancel in Find... drops the criteria; Find Next and Previous go with them.
    void cancelledFindDropsCriteria()
    {
        MenuMain *w = startWith(fiveEntries());
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        QVERIFY(!list->hasSearch());
        // Without criteria the item is off and the command is refused, not run as an empty search.
        QVERIFY(!choose("mi_navi", 1));
        find("0/0/apple");
        QVERIFY(list->hasSearch());
        QCOMPARE(list->listIndex(), 0);
        // Only the criteria go: the row found before, row 0, stays selected.
        find("cancel");
        QVERIFY(!list->hasSearch());
        QCOMPARE(list->listIndex(), 0);
        QVERIFY(!enabledItems().contains("navi_1"));
        QVERIFY(!choose("mi_navi", 2));
    }

    // A search that matches nothing says so (a beep and a note naming what was
    // looked for) and leaves the selection where it was; one that matches is silent.
    void aSearchWithoutMatchIsTold_data()
    {
        // The expected notes show how the sentence is put together: the condition gives the
        // wording and the value is quoted as it was typed.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("step"); // the command after Find...: none, next, prev
        QTest::addColumn<QString>("told"); // empty: a match, nothing told
        QTest::newRow("Find, text") << QList<int>{2} << "0/2/zzz" << "none"
                                    << "No entry found that contains \"zzz\".";
        QTest::newRow("Find Next, several selected") << QList<int>{1, 3} << "0/0/Zed" << "next"
                                                     << "No entry found that starts with \"Zed\".";
        QTest::newRow("Find Previous, none selected") << QList<int>{} << "0/1/zzz" << "prev"
                                                      << "No entry found that ends with \"zzz\".";
        QTest::newRow("start date") << QList<int>{1} << "1/1/13" << "none"
                                    << "No entry found whose start date's month is \"13\".";
        // addKnee() isn't run in this test, so key 40 of rows 1 and 3 has no category behind it.
        // Such entries count as uncategorized, and "is not" finds nothing.
        QTest::newRow("category") << QList<int>{0} << "2/1/UNCATEGORIZED" << "none"
                                  << "No entry found whose category is not \"UNCATEGORIZED\".";
        QTest::newRow("a match: nothing told") << QList<int>{1} << "0/0/apple" << "next" << "";
    }
    void aSearchWithoutMatchIsTold()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QString, criteria);
        QFETCH(QString, step);
        QFETCH(QString, told);
        MenuMain *w = startWith(fiveEntries());
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        selectOnly(list, selected);
        mDialog::resetLog();
        find(criteria);
        if (step != "none") {
            // Each repeat tells it again.
            mDialog::resetLog();
            // Find may have moved the selection, so the case's own is set again before the repeat.
            selectOnly(list, selected);
            QVERIFY(choose("mi_navi", step == "next" ? 1 : 2));
        }
        if (told.isEmpty()) {
            QCOMPARE(mDialog::beepCount(), 0);
            QVERIFY(mDialog::shownLog().isEmpty());
            return;
        }
        // Exactly one beep and one note: resetLog() clears the beeps too, so those of the
        // preceding Find aren't counted.
        QCOMPARE(mDialog::beepCount(), 1);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].text, told);
        QCOMPARE(mDialog::shownLog()[0].icon, mDialog::Icon::Note);
        QCOMPARE(selectedRows(list), selected);
    }

    // The search goes over the rows shown: the View narrows them, a sort reorders them.
    void searchFollowsViewAndOrder()
    {
        MenuMain *w = startWith(fiveEntries());
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        // Starting on apple, the search goes on to the next match, apple pie, and not to the row
        // it starts from.
        selectOnly(list, {0});
        find("0/0/apple");
        QCOMPARE(list->cell(list->listIndex(), rbc_listMain::ColDesc), QStringLiteral("apple pie"));
        QVERIFY(choose("mi_view", 0)); // Private: apple pie alone
        // The criteria outlive the change of View. Only one row is left, so the match is row 0.
        QVERIFY(choose("mi_navi", 1));
        QCOMPARE(list->listIndex(), 0);
        QVERIFY(choose("mi_view", 3));
        list->header()->setSortIndicator(rbc_listMain::ColDesc, Qt::DescendingOrder);
        list->HeaderPressed(rbc_listMain::ColDesc); // walk, pear, apple pie, apple, Annual Flu shot
        // From walk at the top, Find Next reaches apple pie at row 2 and then apple at row 3, the
        // reverse of their key order.
        selectOnly(list, {0});
        QVERIFY(choose("mi_navi", 1));
        QCOMPARE(list->cell(list->listIndex(), rbc_listMain::ColDesc), QStringLiteral("apple pie"));
        QVERIFY(choose("mi_navi", 1));
        QCOMPARE(list->cell(list->listIndex(), rbc_listMain::ColDesc), QStringLiteral("apple"));
    }

    // A journal file damaged mid-table: the list holds the rows read before the
    // damage, and each search says it went through those alone, found or not.
    void searchOverADamagedJournalTells()
    {
        MenuMain *w = startWith(fiveEntries());
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        // The file is damaged under the open session; the list notices it when update() reads the
        // table again.
        dbfix::damageMidTable(App()->path2Main(), kUser);
        mDialog::resetLog();
        list->update();
        // Waits for the message, then leaves it out of the counts below by resetting the log
        // before each search.
        QTRY_COMPARE(mDialog::shownLog().size(), 1); // the list's own message
        const int shown = list->rowCount();
        // How many rows survive isn't fixed. It must be some but not all, and the message has to
        // name that very number.
        QVERIFY(shown > 0 && shown < 1005);
        const QString told =
            QStringLiteral("The search went only through the %1 entries read before the damage.").arg(shown);
        for (const QString &criteria : {QStringLiteral("0/2/none such"), QStringLiteral("0/0/apple")}) {
            mDialog::resetLog();
            selectOnly(list, {0});
            find(criteria);
            QCOMPARE(mDialog::shownLog().size(), 1);
            // Found: the damage is the message; not found: it explains the note.
            const mDialog::Shown &s = mDialog::shownLog()[0];
            const bool found = criteria.endsWith("apple");
            QCOMPARE(s.text.startsWith(QStringLiteral("No entry found")), !found);
            // A dialog has a main text and an explaining text. When a match is found the damage is
            // the main text; otherwise "No entry found" is, and the damage moves to the
            // explanation.
            const QString damage = found ? s.text : s.info;
            // Only the beginning and the end are compared; what stands between them, the
            // description of the damage, is left open.
            QVERIFY2(damage.startsWith(QStringLiteral("The journal file is damaged: ")) && damage.endsWith(told),
                     qPrintable(damage));
        }
        // Find Next says it again.
        mDialog::resetLog();
        // The criteria of the last search, which has matches, are still kept, so the damage is
        // again the main text.
        QVERIFY(choose("mi_navi", 1));
        QCOMPARE(mDialog::shownLog().size(), 1);
        QVERIFY(mDialog::shownLog()[0].text.endsWith(told));
    }

    // ---- Go To --------------------------------------------------------------------

    void goTo_data()
    {
        // People count lines from 1 and the list counts rows from 0: row 2 is proposed as "3", and
        // "5" leads to row 4. Numbers outside the list go to the nearest end, so "99" gives row 4
        // and "0" gives row 0. Without a selection "1" is proposed.
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("typed"); // empty: Cancel
        QTest::addColumn<int>("row");
        QTest::newRow("line 1") << 2 << "3"
                                << "1" << 0;
        QTest::newRow("last line") << 2 << "3"
                                   << "5" << 4;
        QTest::newRow("beyond the last") << 2 << "3"
                                         << "99" << 4;
        QTest::newRow("line 0") << 2 << "3"
                                << "0" << 0;
        QTest::newRow("none selected") << -1 << "1"
                                       << "4" << 3;
        QTest::newRow("Cancel keeps the row") << 2 << "3"
                                              << "" << 2;
        QTest::newRow("Cancel keeps no row") << -1 << "1"
                                             << "" << -1;
    }
    void goTo()
    {
        QFETCH(int, selected);
        QFETCH(QString, typed);
        MenuMain *w = startWith(fiveEntries());
        QVERIFY(w);
        selectOnly(w->list_main, selected < 0 ? QList<int>{} : QList<int>{selected});
        QString proposed;
        bool shown = false;
        const auto drive = dialogDriver::whenShown<wind_goto>(
            [&](wind_goto *d) {
                // Read before the field is overwritten, and compared only after the dialog has
                // closed.
                proposed = d->fld_goto->text();
                if (typed.isEmpty()) {
                    d->btn_bar[1]->click();
                    return;
                }
                d->fld_goto->setText(typed);
                d->btn_bar[0]->click();
            },
            &shown);
        QTest::keyClick(w->list_main, Qt::Key_L, Qt::ControlModifier); // Go To... by its key
        // The dialog has run its course by the time the key click returns, so no waiting is needed
        // here.
        QVERIFY(shown);
        QTEST(proposed, "proposed");
        QTEST(w->list_main->listIndex(), "row");
        QVERIFY(w->list_main->selectedCount() <= 1);
    }

    // ---- a list whose rows are still coming --------------------------------------

    // Right after a reload only the first rows are in (the rest held back until
    // something needs them): every command gives what it gives with all rows in.
    void partialListActsAsFull_data()
    {
        QTest::addColumn<QString>("action");
        // The text is both the name of the case and the action the test looks for below.
        for (const char *a :
             {"select all", "select all enabled", "select none", "end", "find next", "find previous", "go to",
              "sort began desc", "sort entries asc", "sort category desc", "export", "activation", "event loop"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }
    void partialListActsAsFull()
    {
        QFETCH(QString, action);
        QTemporaryDir folder;
        QStringList outcomes;
        // Runs the same action twice, first with all rows in and then with three. The first
        // outcome is the reference, so no expected values are written down.
        for (const bool partial : {false, true}) {
            start();
            MenuMain *w = menuWin();
            QVERIFY(w);
            // i * 7 % 13 gives each number from 1 to 12 once, in the order 7, 1, 8, 2 and so on,
            // so insertion order differs from key order. Descriptions repeat after five entries
            // and two in three have a category, which gives the sorts ties; the twelve dates are
            // all different.
            for (int i = 1; i <= 12; ++i)
                addEntry({.id = i * 7 % 13,
                          .desc = QStringLiteral("entry %1 of the day").arg(i % 5),
                          .event = i % 2 == 0,
                          .sdat = QStringLiteral("2024-0%1-1%2").arg(1 + i % 3).arg(i % 4),
                          .clas = i % 3 ? kKnee : 0});
            addKnee();
            // The second argument holds the remaining rows back. Without it they would come in
            // while the test waits for the window, and there would be nothing partial left to
            // test. 1000 is more than the twelve entries, so the first run has them all.
            rbc_listData::setFirstRows(partial ? 3 : 1000, partial);
            rbc_listMain *list = w->list_main;
            list->update();
            // Makes sure that the two runs really differ; otherwise equal outcomes would prove
            // nothing.
            QCOMPARE(list->rowCount(), partial ? 3 : 12);
            QCOMPARE(list->rowsPending(), partial);
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            list->setFocus();
            QString outcome;
            if (action == "select all") {
                QVERIFY(choose("mi_edit", 5));
            } else if (action == "select all enabled") {
                // In the partial run these are all the rows loaded so far. Select All must still
                // be on, because nine more are to come.
                selectOnly(list, {0, 1, 2});
                testmenu::enablingPass(w);
                outcome = mi_edit(5)->isEnabled() ? "enabled" : "disabled";
            } else if (action == "select none") {
                selectOnly(list, {1, 2});
                QVERIFY(choose("mi_edit", 6));
            } else if (action == "end") {
                QTest::keyClick(list, Qt::Key_End);
            } else if (action == "find next") {
                selectOnly(list, {1});
                // "entry 4" is the text of two of the twelve entries, for i of 4 and 9. Find and
                // Find Next must reach both as if all rows were in.
                find("0/2/entry 4");
                QVERIFY(choose("mi_navi", 1));
            } else if (action == "find previous") {
                // Find takes the first of the two matches, for i of 3 and 8. Find Previous then
                // has to wrap past the top to the true end of the list, not to the last row
                // loaded.
                selectOnly(list, {});
                find("0/0/entry 3");
                QVERIFY(choose("mi_navi", 2));
            } else if (action == "go to") {
                const auto drive = dialogDriver::whenShown<wind_goto>([](wind_goto *d) {
                    d->fld_goto->setText("11");
                    d->btn_bar[0]->click();
                });
                QVERIFY(choose("mi_navi", 3));
            } else if (action.startsWith("sort")) {
                // Whatever names neither "began" nor "entries" sorts by category.
                const int column = action.contains("began")     ? rbc_listMain::ColSdat
                                   : action.contains("entries") ? rbc_listMain::ColDesc
                                                                : rbc_listMain::ColClas;
                selectOnly(list, {2});
                list->header()->setSortIndicator(column,
                                                 action.endsWith("desc") ? Qt::DescendingOrder : Qt::AscendingOrder);
                QVERIFY(list->HeaderPressed(column));
            } else if (action == "export") {
                const QString path = exportfix::prepare(1, folder.path());
                exportfix::answerNext();
                list->exportRecords();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                // The whole text of the file is the outcome, so an export of only the loaded rows
                // would differ from the full one.
                outcome = QString::fromUtf8(file.readAll());
            } else if (action == "activation") {
                w->Event_Activate();
            } else if (action == "event loop") {
                // Both runs go this way with three first rows. completeRows() ends the current
                // holding back, and after the reload the rest must arrive through the event loop
                // alone.
                rbc_listData::setFirstRows(3, false);
                list->completeRows(); // lets the held rows go; the next reload holds none
                list->update();
                QTRY_VERIFY(!list->rowsPending());
            }
            // What the command left: the selection, then (all rows in) the
            // count, order and selection of the whole list.
            const auto state = [list] {
                // Selected rows are named by key and not by position, so a different order shows
                // up as well.
                QStringList selected;
                for (int r = 0; r < list->rowCount(); ++r)
                    if (list->isRowSelected(r)) selected << list->cell(r, rbc_listMain::ColKey);
                return QStringLiteral("selected: %1, current %2").arg(selected.join(',')).arg(list->listIndex());
            };
            // Taken before completeRows(), so a Select All that reached only the three loaded rows
            // is caught here. For the two actions that aren't commands, only the state with all
            // rows in is compared.
            outcome += " | " + (action == "activation" || action == "event loop" ? QString() : state());
            list->completeRows();
            outcome += QStringLiteral(" | %1 rows, %2 selected, ").arg(list->rowCount()).arg(list->selectedCount())
                       + state() + " | " + cellsOf(list, rbc_listMain::ColKey).join(',');
            outcomes << outcome;
            // The setting is static and outlives this list, so it is set again before the next
            // session starts.
            rbc_listData::setFirstRows(200);
        }
        QCOMPARE(outcomes[1], outcomes[0]);
    }

    // ---- Window and Help ----------------------------------------------------------

    void windowCommands()
    {
        // The category must be there at login for the list to show its name and not just an
        // unknown key.
        MenuMain *w = startWith({{.id = 1, .clas = kKnee}}, addKnee);
        QVERIFY(w);
        QCOMPARE(w->list_main->cell(0, rbc_listMain::ColClas), QStringLiteral("Knee"));
        // The name changes in the database only, as if the categories window had done it. The
        // command must then read the names again for both the list and the editor's pop-up.
        exec(App()->path2Main(), "update clas set name=? where id=?", {mDatabase::text("Knees"), kKnee});
        QVERIFY(choose("mi_wind", 2));
        QCOMPARE(w->categories, 1);
        QCOMPARE(w->list_main->cell(0, rbc_listMain::ColClas), QStringLiteral("Knees"));
        QVERIFY(w->pop_class->findText("Knees") >= 0);
        // Refilling the pop-up must not count as a change by the user.
        QVERIFY(!w->isChanged());
        QVERIFY(choose("mi_wind", 3));
        QCOMPARE(w->bio, 1);
        QVERIFY(choose("mi_wind", 1));
        QVERIFY(w->isMaximized());
        // Minimizing comes last because choose() wants the window active for any further command.
        QVERIFY(choose("mi_wind", 0));
        QVERIFY(w->isMinimized());
    }

    void help()
    {
        MenuMain *w = startWith({});
        QVERIFY(w);
        mDialog::resetLog();
        const QString home = wind_main::kMakerSite + "/", feedback = wind_main::kMakerSite + "/Brondwick/feedback/";
        // The system's browser (a handler of the scheme standing in for it) opens the pages.
        mSystemDialog::setAnswerer({});
        Browser browser;
        // From here openUrl() calls the slot for https addresses and starts no browser, so the
        // pages can be checked by their order in the list.
        QDesktopServices::setUrlHandler("https", &browser, "open");
        QVERIFY(choose("mi_bw7K", 0));
        QVERIFY(choose("mi_bw7K", 1));
        // Called directly, since the menu has only items 0 and 1. Index 2 is accepted but opens
        // nothing, which the two addresses below confirm.
        QVERIFY(w->_mi_bw7K_Action(2));
        // Removed before the second half, which needs the opening to fail, and before the Browser
        // object goes out of scope.
        QDesktopServices::unsetUrlHandler("https");
        testenv::cancelSystemDialogs();
        QCOMPARE(browser.opened, (QList<QUrl>{QUrl(home), QUrl(feedback)}));
        QCOMPARE(mDialog::shownLog().size(), 0);

        // No browser could be started: the person is told so, with the address.
        QVERIFY(choose("mi_bw7K", 0));
        QVERIFY(choose("mi_bw7K", 1));
        QCOMPARE(mSystemDialog::askedLog().size(), 2);
        // The request for each page is logged with its address, in the order of the two commands.
        QCOMPARE(mSystemDialog::askedLog()[0].start, home);
        QCOMPARE(mSystemDialog::askedLog()[1].start, feedback);
        QCOMPARE(mDialog::shownLog().size(), 2);
        const QStringList titles{"About Brondwick", "Report a Bug"}, addresses{home, feedback};
        for (int i = 0; i < 2; ++i) {
            const mDialog::Shown &s = mDialog::shownLog()[i];
            QCOMPARE(s.title, titles[i]);
            QCOMPARE(s.text, QStringLiteral("The web page could not be opened: no web browser could be started."));
            QCOMPARE(s.info, QStringLiteral("Its address is %1. Open it in a web browser yourself.").arg(addresses[i]));
        }
        mDialog::resetLog();

        // The dialog's properties are copied while it is open, because it may no longer exist when
        // choose() returns.
        QString title;
        QWidget *parent = nullptr;
        bool modal = false;
        const auto drive = dialogDriver::whenShown<wind_about>([&](wind_about *d) {
            title = d->windowTitle();
            parent = d->parentWidget();
            modal = d->windowModality() == Qt::WindowModal;
            // Closing the dialog is what lets the command below return.
            d->close();
        });
        // The item stands alone, without an index in its name, and is addressed with -1.
        QVERIFY(choose("mi_about", -1));
        QCOMPARE(title, QStringLiteral("About Halvorn"));
        QCOMPARE(parent, w);
        QVERIFY(modal);
    }
};

// Runs the tests with MenuApp as the application, so that the windows it makes are MenuMain. The
// moc include after it is needed because classes with Q_OBJECT are defined in this source file.
HALVORN_TEST_MAIN_APP(TestMenus, MenuApp)
#include "tst_menus.moc"
