// The categories window and its list over the journal file of a fresh data
// folder: the listed rows, adding, renaming and deleting categories (the
// entries falling back to no category), the File menu and the buttons, the
// details group's contextual menu and drop, and the discard question on close.
#include "Menus.h"
#include "SessionFixture.h"
#include "TestMain.h"

#include "controls/rbc_efldCore.h"
#include "store/mSchema.h"
#include "details/rbc_listClas.h"
#include "details/wind_clas.h"
#include "controls/rbc_grpbMain.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <memory>

namespace {
// The account logged in for the tests. The expected texts spell its number out, as in "101 Asthma
// 5", so a change here has to be carried into those literals too. kOther stands for a second
// account whose rows share the same tables.
constexpr int kOwner = 5;
constexpr int kOther = 9;

QString journal() { return App()->path2Main(); }

void exec(const QString &sql, const QVariantList &values = {}) { dbfix::exec(journal(), sql, values); }

// Writes the row straight into the journal, past the window and its checks, and leaves dadd and
// dmod unset. The tests call it before openWindow(), so that the list finds the rows when it
// loads.
void addClas(int id, const QString &name, int owner = kOwner)
{
    exec("insert into clas (id, name, ownr, vers) values (?, ?, ?, '1.0')", {id, mDatabase::text(name), owner});
}

// The category key is stored as given, with no check that such a category exists, which lets tests
// file entries under a built-in key, another account's key or 0.
void addEntry(int id, int clas, int owner = kOwner)
{
    exec("insert into main (id, ownr, desc, clas) values (?, ?, 'x', ?)", {id, owner, clas});
}

// "id name owner" of every category that is not a built-in one, by key.
QStringList categories()
{
    QStringList out;
    // Built-in categories carry owner 0, so the filter leaves the rows of both test accounts. The
    // fields are joined by blanks and a name may hold blanks itself: key 102, name "007 Diet" and
    // owner 5 give "102 007 Diet 5".
    for (const QStringList &r : dbfix::texts(journal(), "select id, name, ownr from clas where ownr<>0 order by id"))
        out << r.join(' ');
    return out;
}

// "entry:category" of every journal entry, by key.
QStringList entries()
{
    QStringList out;
    for (const QStringList &r : dbfix::texts(journal(), "select id, clas from main order by id")) out << r.join(':');
    return out;
}

// Reads the rows as the list holds them, in display order, not from the journal. Column 0 holds
// the key and column 2 the name; both 0 and 1 are hidden.
QStringList listed(const rbc_listClas *list, int column = 2)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r) out << list->cell(r, column);
    return out;
}

// The window opened (shown) over the account's categories.
std::unique_ptr<wind_clas> openWindow()
{
    auto w = std::make_unique<wind_clas>();
    w->show();
    // The log is emptied after the window is shown, so that the counts a test checks cover its own
    // steps alone.
    mDialog::resetLog();
    return w;
}

// The enabled states as a text: "1" enabled, "0" disabled.
QString fileItems()
{
    QString s;
    // The position in the text is the index of the menu item: 0 is "Save Record", 1 loads the
    // selected row, 3 closes the window. The states are those left by the last enabling pass, so
    // menuPass() has to run first.
    for (int i = 0; i < 10; ++i) s += mi_file(i)->isEnabled() ? '1' : '0';
    return s;
}
QString barButtons(const wind_clas &w)
{
    QString s;
    // The order is Edit, Delete, Save, Clear. The states are as of the last timr_updt_Action(), so
    // tests call that directly before reading them instead of waiting for the timer.
    for (int i = 0; i < 4; ++i) s += w.btn_bar[i]->isEnabled() ? '1' : '0';
    return s;
}

void menuPass(wind_clas &w) { testmenu::enablingPass(&w); }

void type(wind_clas &w, const QString &text)
{
    // Real key clicks go through the field's own editing, which sets the window's changed flag.
    // They add to the text already there: " 2" typed after a loaded "Asthma" gives "Asthma 2".
    w.fld_category->setFocus();
    QTest::keyClicks(w.fld_category, text);
}

void retype(wind_clas &w, const QString &text)
{
    // Emptying by Backspace counts as an edit just as typing does, so an empty text leaves the
    // field empty and the window changed.
    w.fld_category->selectAll();
    QTest::keyClick(w.fld_category, Qt::Key_Backspace);
    if (!text.isEmpty()) type(w, text);
}
} // namespace

// Each test opens its own window, but all share one session, one journal file and one set of
// preferences. QtTest runs init() before every data row, so rows and settings left by one case do
// not reach the next.
class tst_categories : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        sessionfix::openFresh();
        sessionfix::login(kOwner);
    }
    void init()
    {
        // Built-in categories (owner 0) stay, since the tests count them and file entries under
        // them.
        exec("delete from clas where ownr<>0");
        exec("delete from main");
        // 7 is 4+2+1, which turns on both questions tested here. Data rows clear one bit at a
        // time: 5 (4+1) silences the discard question, 6 (4+2) the delete question.
        App()->prefs()->setValue("mflg", 7);
        mDialog::resetLog();
    }

    // Only the account's own categories, in the order of their names.
    void listedRows_data()
    {
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none of its own") << QStringList{} << QStringList{"Sports"} << QStringList{};
        QTest::newRow("by name") << QStringList{"Zoo", "Asthma", "Diet"} << QStringList{}
                                 << QStringList{"Asthma", "Diet", "Zoo"};
        // Three rows named "Diet" are stored but two are expected: equal names are not merged, and
        // the other account's row stays out.
        QTest::newRow("same name twice") << QStringList{"Diet", "Diet"} << QStringList{"Diet"}
                                         << QStringList{"Diet", "Diet"};
        // The name has to come back as text; read as a number it would show as 7.
        QTest::newRow("digits kept") << QStringList{"007"} << QStringList{} << QStringList{"007"};
    }
    void listedRows()
    {
        QFETCH(QStringList, own);
        QFETCH(QStringList, others);
        QFETCH(QStringList, shown);
        // Keys run on through both loops, so none repeats. In the "by name" row Zoo gets 101,
        // Asthma 102 and Diet 103, so a list in key order would fail against the expected Asthma,
        // Diet, Zoo.
        int id = 100;
        for (const QString &n : own) addClas(++id, n);
        for (const QString &n : others) addClas(++id, n, kOther);
        auto w = openWindow();
        rbc_listClas *list = w->list_category;
        QCOMPARE(listed(list), shown);
        for (int r = 0; r < list->rowCount(); ++r) {
            // Looks the row up by its hidden key, which shows that key and name stayed together
            // through the sorting. value(0) answers an empty list when nothing is found, so a
            // wrong key fails the comparison instead of reading past the end.
            const QStringList stored =
                dbfix::texts(journal(), "select name, ownr from clas where id=?", {list->cell(r, 0).toInt()}).value(0);
            QCOMPARE(stored, (QStringList{list->cell(r, 2), QString::number(kOwner)}));
            QVERIFY(list->cell(r, 1).isEmpty());
        }
        QCOMPARE(list->columnCount(), 3);
        QVERIFY(list->isColumnHidden(0) && list->isColumnHidden(1) && !list->isColumnHidden(2));
        QCOMPARE(list->model()->headerData(2, Qt::Horizontal).toString(), "List of Available Categories");
    }

    // A new name is stored under the first free key from its hash; an empty
    // name stores nothing. Either way the details are cleared.
    void addNew_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hashTaken");
        QTest::newRow("free hash") << "Asthma" << false;
        QTest::newRow("hash taken by another account") << "Asthma" << true;
        QTest::newRow("25 characters") << QString(25, 'x') << false;
    }
    void addNew()
    {
        QFETCH(QString, name);
        QFETCH(bool, hashTaken);
        const qint32 hash = App()->hash(name);
        if (hashTaken) addClas(hash, "Taken", kOther);
        // Keys are unique across accounts, so another account's row on the hash pushes the new
        // category to the next number, hash + 1. That one is free because init() cleared the other
        // rows.
        const qint32 key = hashTaken ? hash + 1 : hash;
        auto w = openWindow();
        type(*w, name);
        QVERIFY(w->isChanged());
        // Typing alone does not bring the buttons up to date at once, and click() on a disabled
        // button does nothing, so the timer's action is run by hand before Save is pressed.
        w->timr_updt_Action();
        QCOMPARE(barButtons(*w), "0011");
        w->btn_bar[2]->click();
        // A new row gets today's date in dadd and none in dmod; the date of change comes with a
        // later save, as renameCategory() checks.
        QCOMPARE(dbfix::texts(journal(), "select name, ownr, vers, dadd, dmod from clas where id=?", {key}),
                 (QList<QStringList>{{name, QString::number(kOwner), "1.0", mDatabase::today(), "<null>"}}));
        QCOMPARE(listed(w->list_category), QStringList{name});
        QCOMPARE(w->list_category->cell(0, 0), QString::number(key));
        QVERIFY(w->fld_category->text().isEmpty());
        QCOMPARE(w->dbKey(), 0);
        QVERIFY(!w->isChanged());
        QVERIFY(mDialog::shownLog().isEmpty());
    }

    void emptyNameStoresNothing()
    {
        auto w = openWindow();
        // Typing and then emptying leaves the changed flag set over an empty name. The save goes
        // through the menu because the bar's Save can be disabled for an empty name while the menu
        // item is enabled, as the last row of enabling() shows.
        type(*w, "a");
        retype(*w, "");
        menuPass(*w);
        QVERIFY(mi_file(0)->isEnabled()); // "Save Record" follows the changed flag alone
        QVERIFY(testmenu::choose(w.get(), "mi_file", 0));
        QCOMPARE(categories(), QStringList{});
        QVERIFY(!w->isChanged());
        QVERIFY(mDialog::shownLog().isEmpty());
    }

    void a26thCharacterIsRefused()
    {
        auto w = openWindow();
        // One key more than the field's limit of 25: the last one is dropped and the first 25
        // stay.
        type(*w, QString(26, 'y'));
        QCOMPARE(w->fld_category->text(), QString(25, 'y'));
    }

    // Edit loads the selected category, Save writes the new name to its row.
    void renameCategory()
    {
        addClas(101, "Asthma");
        addClas(102, "Diet");
        auto w = openWindow();
        // Row 1 is Diet, as the list is sorted by name.
        w->list_category->setListIndex(1);
        w->timr_updt_Action();
        QCOMPARE(barButtons(*w), "1100");
        w->btn_bar[0]->click();
        QCOMPARE(w->dbKey(), 102);
        QCOMPARE(w->fld_category->text(), "Diet");
        // Filling the field from the list is not an edit, so a freshly loaded category can be left
        // without a question.
        QVERIFY(!w->isChanged());
        w->timr_updt_Action();
        QCOMPARE(barButtons(*w), "0101"); // the loaded row is not offered for Edit again
        // The new name sorts before "Asthma", so the expected list also proves that it was read
        // and sorted again after the save, not just changed in place.
        retype(*w, "007 Diet");
        w->timr_updt_Action();
        w->btn_bar[2]->click();
        QCOMPARE(categories(), (QStringList{"101 Asthma 5", "102 007 Diet 5"}));
        QCOMPARE(dbfix::texts(journal(), "select dmod from clas where id=102"),
                 QList<QStringList>{{mDatabase::today()}});
        QCOMPARE(listed(w->list_category), (QStringList{"007 Diet", "Asthma"}));
        QCOMPARE(w->dbKey(), 0);
        QVERIFY(w->fld_category->text().isEmpty());
    }

    // Loading another row over unsaved details asks first (bit 2 of "mflg").
    void editAsksBeforeDiscarding_data()
    {
        QTest::addColumn<int>("mflg");
        QTest::addColumn<int>("answer"); // 0 Yes, 1 Cancel
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("asked, yes") << 7 << 0 << true << true;
        QTest::newRow("asked, cancel") << 7 << 1 << true << false;
        // 5 lacks the bit of value 2. Cancel is queued all the same: were the question asked, the
        // row would not load and the case would fail.
        QTest::newRow("bit clear") << 5 << 1 << false << true;
    }
    void editAsksBeforeDiscarding()
    {
        QFETCH(int, mflg);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, loaded);
        addClas(101, "Asthma");
        App()->prefs()->setValue("mflg", mflg);
        auto w = openWindow();
        // The typed text belongs to no stored category, so the key is still 0. After Cancel the
        // text, the key 0 and the changed flag all have to be as they were; after Yes the key is
        // 101 and the flag is clear.
        type(*w, "New one");
        w->list_category->setListIndex(0);
        mDialog::queueAnswers({answer});
        QVERIFY(testmenu::choose(w.get(), "mi_file", 1));
        QCOMPARE(mDialog::shownLog().size(), asked ? 1 : 0);
        QCOMPARE(w->fld_category->text(), loaded ? "Asthma" : "New one");
        QCOMPARE(w->dbKey(), loaded ? 101 : 0);
        QCOMPARE(w->isChanged(), !loaded);
    }

    // Delete removes the account's category after the question; every entry
    // filed under it falls back to no category, whoever owns it.
    void deleteCategory_data()
    {
        QTest::addColumn<int>("mflg");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("asked, yes") << 7 << 0 << true << true;
        QTest::newRow("asked, cancel") << 7 << 1 << true << false;
        // 6 lacks the bit of value 1, which governs this question; the bit for discarding changes
        // is still set and plays no part.
        QTest::newRow("bit clear") << 6 << 1 << false << true;
    }
    void deleteCategory()
    {
        QFETCH(int, mflg);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        addClas(101, "Asthma");
        addClas(102, "Diet");
        // Entries 1 and 3 lie under the category to be deleted, one of them another account's.
        // Entry 2 lies under a different own category and entry 4 under a built-in one, so a
        // fallback that reaches too far shows as 2:0 or 4:0.
        addEntry(1, 102);
        addEntry(2, 101);
        addEntry(3, 102, kOther);
        addEntry(4, 3);
        App()->prefs()->setValue("mflg", mflg);
        auto w = openWindow();
        w->list_category->setListIndex(1);
        // Loads Diet into the details before it is deleted, so that the end of the test can tell
        // whether the delete touches them.
        w->btn_bar_Action(0);
        w->timr_updt_Action();
        // The answer has to be queued before the click, because the question is put and answered
        // while the click is being handled.
        mDialog::queueAnswers({answer});
        w->btn_bar[1]->click();
        QCOMPARE(mDialog::shownLog().size(), asked ? 1 : 0);
        if (asked) QCOMPARE(mDialog::shownLog()[0].text, "Are you sure you want to delete these records?");
        const QStringList kept{"101 Asthma 5", "102 Diet 5"};
        QCOMPARE(categories(), deleted ? kept.mid(0, 1) : kept);
        QCOMPARE(entries(), deleted ? (QStringList{"1:0", "2:101", "3:0", "4:3"})
                                    : (QStringList{"1:102", "2:101", "3:102", "4:3"}));
        QCOMPARE(listed(w->list_category), deleted ? QStringList{"Asthma"} : (QStringList{"Asthma", "Diet"}));
        // The details stay as they were; saving them then reports the loss.
        QCOMPARE(w->fld_category->text(), "Diet");
        QCOMPARE(w->dbKey(), 102);
    }

    // Only a category the account owns can go, whatever key the delete is given.
    void deleteTouchesOnlyOwnCategories_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("own") << 101 << true;
        QTest::newRow("another account's") << 201 << false;
        QTest::newRow("built-in") << 3 << false;
        QTest::newRow("none") << 0 << false;
    }
    void deleteTouchesOnlyOwnCategories()
    {
        QFETCH(int, key);
        QFETCH(bool, deleted);
        addClas(101, "Asthma");
        addClas(201, "Sports", kOther);
        // The entry is filed under the very key handed to the delete, so it shows whether a
        // refused delete still moves entries: with 201 it has to stay "1:201", with 101 it becomes
        // "1:0".
        addEntry(1, key);
        // Counted beforehand and compared afterwards, so the test does not depend on how many
        // built-in categories there are.
        const int builtIns = dbfix::texts(journal(), "select count(*) from clas where ownr=0")[0][0].toInt();
        auto w = openWindow();
        mDatabase db(journal());
        QVERIFY(db.connect());
        // Called directly, past the selection and the question, since the list offers just the
        // account's own rows and could not supply the other keys.
        w->list_category->dataDelete(db, key);
        db.close();
        QCOMPARE(categories().size(), deleted ? 1 : 2);
        QCOMPARE(dbfix::texts(journal(), "select count(*) from clas where ownr=0")[0][0].toInt(), builtIns);
        QCOMPARE(entries(), QStringList{QStringLiteral("1:%1").arg(deleted ? 0 : key)});
    }

    // A category deleted after it was loaded is not silently dropped on save:
    // the user is told, nothing is written and the details stay.
    void savingDeletedCategoryIsReported()
    {
        addClas(101, "Asthma");
        auto w = openWindow();
        w->list_category->setListIndex(0);
        w->btn_bar_Action(0);
        // Removed behind the window's back: the details still hold key 101, so the save aims at a
        // row that is gone. It must neither pass for a success nor add the category anew.
        exec("delete from clas where id=101");
        retype(*w, "Asthma 2");
        w->timr_updt_Action();
        w->btn_bar[2]->click();
        QCOMPARE(mDialog::shownLog().size(), 1);
        QVERIFY(mDialog::shownLog()[0].text.contains("no longer among your categories"));
        QCOMPARE(categories(), QStringList{});
        QCOMPARE(w->fld_category->text(), "Asthma 2");
        QCOMPARE(w->dbKey(), 101);
        QVERIFY(w->isChanged());
    }

    // The File menu and the bar buttons by the state of the window.
    void enabling_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("file"); // items 0 .. 9
        QTest::addColumn<QString>("bar");  // Edit, Delete, Save, Clear
        // Items 3 to 7 are on and 8 and 9 off in every state, so only the first three vary: item 0
        // follows the changed flag, items 1 and 2 a selected row.
        QTest::newRow("just opened") << "none"
                                     << "0001111100"
                                     << "0000";
        QTest::newRow("a row selected") << "select"
                                        << "0111111100"
                                        << "1100";
        QTest::newRow("a name typed") << "type"
                                      << "1001111100"
                                      << "0011";
        // Menu and bar differ here: item 1 stays on while the bar's Edit goes off for the row
        // already loaded.
        QTest::newRow("the loaded row selected") << "load"
                                                 << "0111111100"
                                                 << "0101";
        // They differ again: item 0 is on for the changed flag, but the bar offers neither Save
        // nor Clear for an empty name.
        QTest::newRow("the loaded name emptied") << "empty"
                                                 << "1111111100"
                                                 << "0100";
    }
    void enabling()
    {
        QFETCH(QString, state);
        QFETCH(QString, file);
        QFETCH(QString, bar);
        addClas(101, "Asthma");
        auto w = openWindow();
        // The states build on one another: "load" is "select" plus Edit, and "empty" is "load"
        // with the name removed. "type" leaves the list without a selection, which keeps items 1
        // and 2 off.
        if (state != "none" && state != "type") w->list_category->setListIndex(0);
        if (state == "type") type(*w, "Diet");
        if (state == "load" || state == "empty") w->btn_bar_Action(0);
        if (state == "empty") retype(*w, "");
        w->timr_updt_Action();
        menuPass(*w);
        QCOMPARE(fileItems(), file);
        QCOMPARE(barButtons(*w), bar);
    }

    // The timer refreshes the buttons after the open, typing and a selection.
    void timerRefreshesButtons()
    {
        addClas(101, "Asthma");
        auto w = openWindow();
        QVERIFY(w->timr_updt->isActive());
        // The run started by opening has to end first; otherwise it could refresh the buttons
        // after the selection and hide that selecting a row starts the timer itself.
        QTRY_VERIFY(!w->timr_updt->isActive());
        QCOMPARE(barButtons(*w), "0000");
        w->list_category->setListIndex(0);
        QVERIFY(w->timr_updt->isSingleShot() && w->timr_updt->interval() == 500);
        QTRY_COMPARE(barButtons(*w), "1100");
    }

    void contextualMenu_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("items");
        // A row is selected in this case too, but not loaded: the menu depends on the details, not
        // on the list.
        QTest::newRow("empty name") << "none" << QStringList{};
        QTest::newRow("loaded, unchanged") << "load" << QStringList{"Clear"};
        QTest::newRow("changed") << "type" << QStringList{"Save", "Clear"};
    }
    void contextualMenu()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, items);
        addClas(101, "Asthma");
        auto w = openWindow();
        w->list_category->setListIndex(0);
        if (state != "none") w->btn_bar_Action(0);
        if (state == "type") type(*w, " 2");
        QMenu menu;
        // The answer is true even when no item was added.
        QVERIFY(w->grp_category_ConstructContextualMenu(&menu, 5, 5));
        QStringList shown;
        for (QAction *a : menu.actions()) shown << a->text();
        QCOMPARE(shown, items);
        if (items.isEmpty()) return;
        // The first item is Clear for the unchanged details and Save for the changed ones. Both
        // leave the details empty with key 0, so the stored name tells them apart: "Asthma"
        // against "Asthma 2".
        QVERIFY(w->grp_category_ContextualMenuAction(menu.actions().first()));
        QCOMPARE(categories(), QStringList{state == "type" ? "101 Asthma 2 5" : "101 Asthma 5"});
        QVERIFY(w->fld_category->text().isEmpty());
        QCOMPARE(w->dbKey(), 0);
        // An item that is neither Save nor Clear is answered with false, as not handled here.
        QAction other("Print...");
        QVERIFY(!w->grp_category_ContextualMenuAction(&other));
    }

    // A drag carries the selected row; a drop loads what it carries without a
    // question and leaves the window unchanged.
    void drop_data()
    {
        QTest::addColumn<bool>("withId");
        QTest::addColumn<bool>("withName");
        QTest::newRow("key and name") << true << true;
        QTest::newRow("key only") << true << false;
        QTest::newRow("name only") << false << true;
    }
    void drop()
    {
        QFETCH(bool, withId);
        QFETCH(bool, withName);
        addClas(101, "Asthma");
        addClas(102, "Diet");
        auto w = openWindow();
        rbc_listClas *list = w->list_category;
        QMimeData none;
        // Without a selection the drag is refused and no format is set, whichever row it began on.
        QVERIFY(!list->Event_DragRow(&none, 0));
        QVERIFY(none.formats().isEmpty());
        list->setListIndex(1);
        QMimeData dragged;
        QVERIFY(list->Event_DragRow(&dragged, 0)); // the selection, not the row the drag began on
        QCOMPARE(dragged.data("id"), "102");
        QCOMPARE(dragged.data("name"), "Diet");

        // Leaves the window changed before the drop, which makes the missing question and the
        // cleared flag afterwards meaningful.
        type(*w, "Typed");
        QMimeData data;
        if (withId) data.setData("id", dragged.data("id"));
        if (withName) data.setData("name", dragged.data("name"));
        w->grp_category_DropObject(&data, Qt::CopyAction);
        QCOMPARE(mDialog::shownLog().size(), 0);
        // Each part is taken on its own: a key alone sets 102 and keeps "Typed" in the field, a
        // name alone shows "Diet" with the key still 0.
        QCOMPARE(w->dbKey(), withId ? 102 : 0);
        QCOMPARE(w->fld_category->text(), withName ? "Diet" : "Typed");
        QVERIFY(!w->isChanged());
        // The drop cleared the changed flag, so a new edit is needed before Save can be pressed.
        retype(*w, "Diet 2");
        w->timr_updt_Action();
        w->btn_bar[2]->click();
        // With a key the save renames row 102. Without one it adds a new category under the hash
        // of its name and leaves Diet alone. The rows come by key, so listing the new one last
        // holds only while that hash is above 102.
        QCOMPARE(categories(), withId ? (QStringList{"101 Asthma 5", "102 Diet 2 5"})
                                      : (QStringList{"101 Asthma 5", "102 Diet 5",
                                                     QStringLiteral("%1 Diet 2 5").arg(App()->hash("Diet 2"))}));
    }

    // Closing with unsaved changes asks (bit 2 of "mflg"); Cancel keeps the
    // window, and the opener learns of every close that happened.
    void closeQuestion_data()
    {
        QTest::addColumn<int>("mflg");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("unchanged") << 7 << false << 1 << false << true;
        QTest::newRow("changed, yes") << 7 << true << 0 << true << true;
        QTest::newRow("changed, cancel") << 7 << true << 1 << true << false;
        QTest::newRow("changed, bit clear") << 5 << true << 1 << false << true;
    }
    void closeQuestion()
    {
        QFETCH(int, mflg);
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        App()->prefs()->setValue("mflg", mflg);
        // The three ways to close must behave alike. Each gets a window of its own, as the one
        // before may be closed already.
        for (const QString how : {"Cancel", "File Close Window", "Escape"}) {
            auto w = openWindow();
            w->activateWindow();
            QTRY_VERIFY(w->isActiveWindow()); // the cancel key reaches the front window
            int told = 0;
            // Counts the calls, so a close reported twice fails as surely as one not reported.
            w->on_windClosed = [&told] { ++told; };
            if (changed) type(*w, "Asthma");
            mDialog::queueAnswers({answer});
            if (how == "Cancel") w->btn_close->click();
            else if (how == "Escape") QTest::keyClick(w->fld_category, Qt::Key_Escape);
            else {
                // Brings the menu up to date with the front window before its item 3 is
                // dispatched.
                mbar_main::instance()->enableItems();
                QVERIFY(mbar_main::instance()->dispatch("mi_file", 3));
            }
            QVERIFY2(mDialog::shownLog().size() == (asked ? 1 : 0), qPrintable(how));
            if (asked)
                QCOMPARE(mDialog::shownLog()[0].text,
                         "You have changes in your displayed record.  Are you sure you want to discard them?");
            QVERIFY2(w->isVisible() == !closed, qPrintable(how));
            QCOMPARE(told, closed ? 1 : 0);
            if (!closed) QCOMPARE(w->fld_category->text(), "Asthma");
            // However the window was left, the typed name must not have been stored.
            QCOMPARE(categories(), QStringList{});
        }
    }

    void windowLayout()
    {
        auto w = openWindow();
        QCOMPARE(w->objectName(), "wind_clas");
        QCOMPARE(w->windowTitle(), "Custom Categories");
        QCOMPARE(w->size(), QSize(320, 410));
        // Equal limits keep the window at its fixed size.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(!w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(w->list_category->objectName(), "list_category");
        QCOMPARE(w->grp_category->title(), "Category Details");
        QVERIFY(w->grp_category->acceptDrops());
        QCOMPARE(w->fld_category->maxLength(), 25);
        const QStringList captions{"Edit", "Delete", "Save", "Clear"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w->btn_bar[i]->objectName(), QStringLiteral("btn_bar_%1").arg(i));
            QCOMPARE(w->btn_bar[i]->text(), captions[i]);
            // The list's Edit and Delete are menu items; the details' Save and Clear are reached with Tab.
            QCOMPARE(w->btn_bar[i]->focusPolicy(), i < 2 ? Qt::NoFocus : Qt::TabFocus);
        }
        QCOMPARE(w->btn_close->text(), "Cancel");
    }
};

// The test class is declared in this .cpp, so its moc output is included at the end, after the
// declaration it needs.
HALVORN_TEST_MAIN(tst_categories)
#include "tst_categories.moc"
