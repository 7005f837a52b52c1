// The search, go-to and about dialogs: what each hands back on confirm and on
// Cancel, the keys they take, the search criteria record per search type and
// its round trip, and the about window's texts and closing. With the date
// picker: their sizes, and the menu bar's keys without a bar of their own.
#include "TestMain.h"

#include "DialogDriver.h"
#include "Settle.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_popmCore.h"
#include "store/mDatabase.h"
#include "accounts/wind_pwrd.h"
#include "dialogs/wind_about.h"
#include "dialogs/wind_goto.h"
#include "dialogs/wind_srchMain.h"
#include "records/rbc_popmClass.h"
#include "dialogs/wind_srchText.h"
#include "controls/wind_dates.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QSignalSpy>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {
// The session's account and the owner of the seeded own categories; `kUser + 1` stands for a
// different owner.
constexpr qint32 kUser = 7;

// Builds a criteria record with the three keys `describe` reads back. The result is a shared
// pointer, so a test can also check whether a dialog works on this very object or on one of its
// own.
searchArguments record(int type, int flag, const QString &valu)
{
    auto r = std::make_shared<Dictionary>();
    r->setValue("type", type);
    r->setValue("flag", flag);
    r->setValue("valu", valu);
    return r;
}

QString describe(const searchArguments &r)
{
    // A record without keys is told apart first; read by key it could pass for a search for
    // nothing. Cancel leaves "empty", while an untouched dialog reads "0/0/" and a category search
    // reads, say, "2/1/Knee".
    if (r->isEmpty()) return QStringLiteral("empty");
    return QStringLiteral("%1/%2/%3").arg(r->integer("type")).arg(r->integer("flag")).arg(r->text("valu"));
}

// Focus and shortcuts depend on the active window, so the wait has to come before a test reads the
// focus widget or sends keys that act as shortcuts.
void showActive(QWidget *w)
{
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
}
} // namespace

// Each `_data` slot supplies the rows for the slot of the same name. The session and the
// categories are set up once and then only read; the category counts and indexes expected further
// down depend on exactly what `initTestCase` inserts.
class tst_dialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each data row, not just once per test. `gotoKeys` relies on that:
    // it expects 0 or 1 beeps for its own key, not a running total over the rows.
    void init() { mDialog::resetLog(); }

    void gotoSetRow_data();
    void gotoSetRow();
    void gotoKeys_data();
    void gotoKeys();
    void gotoResult_data();
    void gotoResult();

    void srchMainDefault();
    void srchMainSave_data();
    void srchMainSave();
    void srchMainLoad_data();
    void srchMainLoad();
    void srchMainClose_data();
    void srchMainClose();
    void srchMainTypesTerm_data();
    void srchMainTypesTerm();

    void srchTextNoRecord();
    void srchText_data();
    void srchText();

    void aboutTexts();
    void aboutClosesOnRelease_data();
    void aboutClosesOnRelease();
    void aboutMenu();

    void menuKeysWithoutBar_data();
    void menuKeysWithoutBar();
};

void tst_dialogs::initTestCase()
{
    // Opening comes first, then the check that it succeeded, then the session. The rows below go
    // straight into the main database under the same user id the session was started with.
    App()->open();
    QVERIFY(!App()->isFatal());
    App()->startSession(kUser, "ann", QCryptographicHash::hash("pw", QCryptographicHash::Md5));
    mDatabase db(App()->path2Main());
    QVERIFY(db.connect());
    // The ids run from 500 to 503. The names are inserted out of alphabetical order, so a sorted
    // pop-up can't be mistaken for one that shows insertion order. "Allergies" doubles a shared
    // category's name and "uncategorized" doubles the fixed last item, for the tests of equal
    // names.
    int id = 500;
    for (const QString name : {"Knee", "uncategorized", "Allergies"})
        QVERIFY(db.insert("clas", {"id", "name", "ownr", "dadd", "vers"},
                          {id++, mDatabase::text(name), kUser, mDatabase::today(), mDatabase::text("1.0")}));
    // Another account's category is never offered.
    QVERIFY(db.insert("clas", {"id", "name", "ownr", "dadd", "vers"},
                      {id++, mDatabase::text("Elsewhere"), kUser + 1, mDatabase::today(), mDatabase::text("1.0")}));
}

// ---- Go To Line ---------------------------------------------------------------

void tst_dialogs::gotoSetRow_data()
{
    // Rows count from 0 and the field shows lines from 1, so row 9 gives "10". Row -1 would come
    // out as "0" by that sum but is shown as "1". The largest row gives 2147483648, one more than
    // a 32-bit int holds, so the addition needs a wider type.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no row selected") << -1 << "1";
    QTest::newRow("first row") << 0 << "1";
    QTest::newRow("tenth row") << 9 << "10";
    QTest::newRow("last possible row") << 2147483647 << "2147483648";
}

void tst_dialogs::gotoSetRow()
{
    QFETCH(int, row);
    wind_goto dlg;
    // "Go To" starts disabled and is enabled by the number `setRow` puts in. That number is also
    // selected, so typing replaces it. The target stays `kNoLine`, because presetting a line is
    // not confirming one.
    QVERIFY(!dlg.btn_bar[0]->isEnabled());
    dlg.setRow(row);
    QTEST(dlg.fld_goto->text(), "shown");
    QTEST(dlg.fld_goto->selectedText(), "shown");
    QVERIFY(dlg.btn_bar[0]->isEnabled());
    QCOMPARE(dlg.targetRow(), wind_goto::kNoLine);
}

void tst_dialogs::gotoKeys_data()
{
    // One key is sent per row. A refused character costs one beep and leaves the text alone, while
    // editing and caret keys pass silently. "Go To" stays enabled throughout, since even Backspace
    // leaves "4".
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("goTo"); // "Go To" enabled afterwards
    // The field holds "45" with the caret at its end.
    // clang-format off
    QTest::newRow("digit")      << int(Qt::Key_7)         << 0                      << "457" << 0 << true;
    QTest::newRow("letter")     << int(Qt::Key_A)         << 0                      << "45"  << 1 << true;
    QTest::newRow("space")      << int(Qt::Key_Space)     << 0                      << "45"  << 1 << true;
    QTest::newRow("minus")      << int(Qt::Key_Minus)     << 0                      << "45"  << 1 << true;
    QTest::newRow("period")     << int(Qt::Key_Period)    << 0                      << "45"  << 1 << true;
    QTest::newRow("backspace")  << int(Qt::Key_Backspace) << 0                      << "4"   << 0 << true;
    QTest::newRow("arrow")      << int(Qt::Key_Left)      << 0                      << "45"  << 0 << true;
    // The same key as the "letter" row but with Ctrl held: the key filter must let shortcuts
    // through instead of beeping at the A.
    QTest::newRow("select all") << int(Qt::Key_A)         << int(Qt::ControlModifier) << "45" << 0 << true;
    // clang-format on
}

void tst_dialogs::gotoKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    wind_goto dlg;
    showActive(&dlg);
    // Row 44 is shown as line "45", the text the data rows start from.
    dlg.setRow(44);
    dlg.fld_goto->setFocus();
    // Drops the selection `setRow` made. Without it the digit 7 would replace the whole number and
    // leave "7" instead of "457".
    dlg.fld_goto->end(false);
    QTest::keyClick(dlg.fld_goto, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTEST(dlg.fld_goto->text(), "text");
    QTEST(mDialog::beepCount(), "beeps");
    QTEST(dlg.btn_bar[0]->isEnabled(), "goTo");
    // Deleting every digit disables "Go To".
    dlg.fld_goto->selectAll();
    // No timer is fired in between, so the button has to follow the text as soon as the key is
    // handled.
    QTest::keyClick(dlg.fld_goto, Qt::Key_Backspace);
    QVERIFY(!dlg.btn_bar[0]->isEnabled());
}

void tst_dialogs::gotoResult_data()
{
    // `setText` goes round the key filter, so letters can reach the conversion. The target is the
    // number as typed: "0042" gives 42, not a row counted from 0.
    QTest::addColumn<QString>("text"); // put into the field, as a paste would
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("target");
    // clang-format off
    QTest::newRow("leading zeros")      << "0042"        << "goto"   << 42;
    QTest::newRow("zero")               << "0"           << "goto"   << 0;
    // The conversion stops at the first character that isn't a digit, so "12ab" gives 12; with no
    // leading digit, as in "ab", it gives 0.
    QTest::newRow("digits then letters")<< "12ab"        << "goto"   << 12;
    QTest::newRow("no number")          << "ab"          << "goto"   << 0;
    // A number too large for 32 bits is held at the greatest int, 2147483647, and does not wrap
    // round.
    QTest::newRow("beyond 32 bits")     << "99999999999" << "goto"   << 2147483647;
    QTest::newRow("Return")             << "7"           << "return" << 7;
    QTest::newRow("Cancel")             << "7"           << "cancel" << int(wind_goto::kNoLine);
    QTest::newRow("Escape")             << "7"           << "escape" << int(wind_goto::kNoLine);
    QTest::newRow("Return, empty field")<< ""            << "return" << int(wind_goto::kNoLine);
    // clang-format on
}

void tst_dialogs::gotoResult()
{
    QFETCH(QString, text);
    QFETCH(QString, action);
    wind_goto dlg;
    // Puts "4" in the field. No row expects 4, so a target taken from the preset instead of the
    // text set later would be noticed.
    dlg.setRow(3);
    bool openAfter = false;
    // Armed before `exec()`, which blocks until the dialog closes; the steps therefore run inside
    // the dialog's own event loop.
    const auto drive = dialogDriver::whenShown<wind_goto>([&](wind_goto *d) {
        d->fld_goto->setText(text);
        if (action == "goto") d->btn_bar[0]->click();
        else if (action == "cancel") d->btn_bar[1]->click();
        else if (action == "return") QTest::keyClick(d->fld_goto, Qt::Key_Return);
        else QTest::keyClick(d->fld_goto, Qt::Key_Escape);
        // Noted before the clean-up below. If the action left the dialog open, Cancel has to close
        // it or `exec()` would not return, and the target is then `kNoLine`.
        openAfter = d->isVisible();
        if (openAfter) d->btn_bar[1]->click();
    });
    dlg.exec();
    QTEST(dlg.targetRow(), "target");
    // Only Return on an empty field (Go To disabled) leaves the dialog open.
    QCOMPARE(openAfter, text.isEmpty());
}

// ---- Search and Select --------------------------------------------------------

void tst_dialogs::srchMainDefault()
{
    // No `setSearch` here: the dialog must start with a complete record of its own, with keys, and
    // not an empty one.
    wind_srchMain dlg;
    QCOMPARE(describe(dlg.arguments()), QString("0/0/"));
    QCOMPARE(dlg.page_srch->currentIndex(), 0);
    QCOMPARE(dlg.pop_srch[0]->currentText(), QString("entry"));
    QCOMPARE(dlg.pop_srch[1]->currentText(), QString("starts with"));
    QCOMPARE(dlg.fld_srch[0]->text(), QString());
    // Own categories by name, the shared twelve by name, "UNCATEGORIZED" last.
    QComboBox *c = dlg.pop_class;
    // The sum follows the list: 3 own categories, a separator, 12 shared ones, a separator and
    // "UNCATEGORIZED", 18 items at indexes 0 to 17. The other account's category would make it 19
    // and shift every index after the own ones.
    QCOMPARE(c->count(), 3 + 1 + 12 + 1 + 1);
    QCOMPARE(c->itemText(0), QString("Allergies"));
    QCOMPARE(c->itemText(2), QString("uncategorized"));
    // The item without text is the separator after the own categories at 0 to 2. The shared ones
    // begin at 4, where "Allergies" appears a second time; only the item data, 3 here, tells it
    // from the own one at 0.
    QCOMPARE(c->itemText(3), QString());
    QCOMPARE(c->itemText(4), QString("Allergies"));
    QCOMPARE(c->itemData(4).toInt(), 3);
    QCOMPARE(c->currentText(), QString("UNCATEGORIZED"));
    QCOMPARE(c->currentData().toInt(), 0);
}

void tst_dialogs::srchMainSave_data()
{
    // The result is written as `describe` gives it: type, comparison index, value. Most rows also
    // put text on a page that isn't chosen, such as "abc" on the entry page, which must not turn
    // up in the result.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("string"); // typed on the entry page
    QTest::addColumn<QString>("number"); // typed on the start-date page
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("result");
    // clang-format off
    QTest::newRow("entry contains, blanks kept") << 0 << 2 << " Flu " << ""      << ""              << "0/2/ Flu ";
    QTest::newRow("entry, empty string")         << 0 << 3 << ""      << "12"    << ""              << "0/3/";
    // The value is stored as typed, without a check against the chosen unit: month 13 is kept as
    // "13".
    QTest::newRow("start date month 13")         << 1 << 1 << "abc"   << "13"    << ""              << "1/1/13";
    // "2024" fills the field's four places, so the "x5" typed after it adds nothing.
    QTest::newRow("number cut to four places")   << 1 << 0 << ""      << "2024x5"<< ""              << "1/0/2024";
    QTest::newRow("own category, is not")        << 2 << 1 << "abc"   << ""      << "knee"          << "2/1/Knee";
    QTest::newRow("shared category")             << 2 << 0 << ""      << ""      << "Travel Log"    << "2/0/Travel Log";
    // "UNCATEGORIZED" is stored as the marker "----" and not by its label. An own category of that
    // name in another case ends up as the same marker, so the record can't tell the two apart.
    QTest::newRow("UNCATEGORIZED")               << 2 << 0 << ""      << ""      << "UNCATEGORIZED" << "2/0/----";
    QTest::newRow("own named uncategorized")     << 2 << 0 << ""      << ""      << "uncategorized" << "2/0/----";
    // clang-format on
}

void tst_dialogs::srchMainSave()
{
    QFETCH(int, type);
    QFETCH(int, flag);
    QFETCH(QString, string);
    QFETCH(QString, number);
    QFETCH(QString, category);
    // Starts as "0/0/before", a value no row expects, so a Search that failed to write the record
    // would show.
    const searchArguments stored = record(0, 0, "before");
    wind_srchMain dlg;
    dlg.setSearch(stored);
    showActive(&dlg);
    // Every page is filled; only the chosen one counts.
    dlg.pop_srch[1]->setCurrentIndex(type == 0 ? flag : 1);
    // `setSearch` loaded "before" into this field; `keyClicks` would otherwise add to it.
    dlg.fld_srch[0]->clear();
    QTest::keyClicks(dlg.fld_srch[0], string);
    dlg.pop_srch[2]->setCurrentIndex(type == 1 ? flag : 2);
    QTest::keyClicks(dlg.fld_srch[1], number);
    dlg.pop_srch[3]->setCurrentIndex(type == 2 ? flag : 1);
    if (!category.isEmpty()) {
        dlg.pop_class->setChoice(category);
        // Compared without regard to case because `setChoice` finds "Knee" for "knee"; the record
        // then gets the item's own spelling.
        QCOMPARE(dlg.pop_class->currentText().toLower(), category.toLower());
    }
    // The type is chosen after the pages are filled, so switching pages must leave alone what was
    // entered on them.
    dlg.pop_srch[0]->setCurrentIndex(type);
    QCOMPARE(dlg.page_srch->currentIndex(), type);
    dlg.btn_srch[0]->click();
    QVERIFY(!dlg.isVisible());
    // The caller's record itself holds the criteria.
    QCOMPARE(dlg.arguments(), stored);
    QTEST(describe(stored), "result");
}

void tst_dialogs::srchMainLoad_data()
{
    // Only the page of the record's type takes its comparison and value; the other two show their
    // defaults. A null pointer and a record without keys both load as a fresh dialog.
    QTest::addColumn<searchArguments>("stored");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("shown"); // comparison pop-ups 1-3, fields 0-1, category
    // clang-format off
    QTest::newRow("nothing stored")     << searchArguments()           << 0 << "starts with|year|is|||UNCATEGORIZED";
    QTest::newRow("empty record")       << std::make_shared<Dictionary>() << 0 << "starts with|year|is|||UNCATEGORIZED";
    QTest::newRow("entry, not contain") << record(0, 3, "flu")         << 0 << "does not contain|year|is|flu||UNCATEGORIZED";
    QTest::newRow("start date, day 15") << record(1, 2, "15")          << 1 << "starts with|day|is||15|UNCATEGORIZED";
    QTest::newRow("uncategorized")      << record(2, 1, "----")        << 2 << "starts with|year|is not|||UNCATEGORIZED";
    // A stored name that matches no item falls back to "UNCATEGORIZED", while the comparison is
    // still taken from the record.
    QTest::newRow("deleted category")   << record(2, 0, "Gone")        << 2 << "starts with|year|is|||UNCATEGORIZED";
    // "ALLERGIES" matches both the own and the shared category, case ignored. The own one wins,
    // written "Allergies@0" after its index.
    QTest::newRow("own before shared")  << record(2, 0, "ALLERGIES")   << 2 << "starts with|year|is|||Allergies@0";
    QTest::newRow("shared category")    << record(2, 1, "travel log")  << 2 << "starts with|year|is not|||Travel Log";
    // clang-format on
}

void tst_dialogs::srchMainLoad()
{
    QFETCH(searchArguments, stored);
    wind_srchMain dlg;
    dlg.setSearch(stored);
    QTEST(dlg.page_srch->currentIndex(), "page");
    QString cat = dlg.pop_class->currentText();
    // The two "Allergies" items read alike, and the shared one carries item data 3. Any other gets
    // its index added, so picking the wrong one changes the compared text.
    if (cat == "Allergies" && dlg.pop_class->currentData().toInt() != 3)
        cat += "@" + QString::number(dlg.pop_class->currentIndex());
    const QString shown =
        QStringList{dlg.pop_srch[1]->currentText(), dlg.pop_srch[2]->currentText(), dlg.pop_srch[3]->currentText(),
                    dlg.fld_srch[0]->text(),        dlg.fld_srch[1]->text(),        cat}
            .join('|');
    QTEST(shown, "shown");
    // A record with keys is adopted, no copy; otherwise the dialog keeps its own.
    QCOMPARE(dlg.arguments() == stored, stored && !stored->isEmpty());
    // Holds for the null row too: the dialog has a record to write to even when it was given none.
    QVERIFY(dlg.arguments());
}

void tst_dialogs::srchMainTypesTerm_data()
{
    QTest::addColumn<searchArguments>("stored");
    QTest::addColumn<QString>("typed");  // typed right after the dialog opens, then Return
    QTest::addColumn<QString>("result"); // the search asked for
    // clang-format off
    QTest::newRow("first search")     << searchArguments()   << "flu"        << "0/0/flu";
    // The stored term must be selected when the dialog opens. If the caret merely stood behind it,
    // the result would be "flucold".
    QTest::newRow("term replaced")    << record(0, 3, "flu") << "cold"       << "0/3/cold";
    QTest::newRow("start date, day")  << record(1, 2, "15")  << "20"         << "1/2/20";
    // Nothing is typed: Return alone, pressed in the category pop-up, confirms the stored category
    // unchanged.
    QTest::newRow("category")         << record(2, 1, "Knee") << ""          << "2/1/Knee";
    // clang-format on
}

void tst_dialogs::srchMainTypesTerm()
{
    // The keys typed when the dialog opens go into the term of the page
    // shown (the category pop-up on the category page), never into the
    // "Search for" pop-up; a term stored before is replaced.
    QFETCH(searchArguments, stored);
    QFETCH(QString, typed);
    wind_srchMain dlg;
    dlg.setSearch(stored);
    showActive(&dlg);
    // Read straight after the window becomes active, with no `setFocus` from the test, because the
    // dialog's own choice of focus is what is checked.
    QWidget *focus = QApplication::focusWidget();
    const int page = dlg.page_srch->currentIndex();
    // In the order of the pages, so that the page index picks the widget expected to have the
    // focus.
    QWidget *term[] = {dlg.fld_srch[0], dlg.fld_srch[1], dlg.pop_class};
    QCOMPARE(focus, term[page]);
    QTest::keyClicks(focus, typed);
    QTest::keyClick(focus, Qt::Key_Return);
    QVERIFY(!dlg.isVisible());
    QTEST(describe(dlg.arguments()), "result");
}

void tst_dialogs::srchMainClose_data()
{
    // Cancel and Escape empty the caller's record instead of leaving "2/1/Knee" in it. A caller
    // thus recognises a cancelled search by the missing keys and can't repeat the old one by
    // mistake.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("result");
    QTest::newRow("Search") << "search"
                            << "0/1/typed";
    QTest::newRow("Return") << "return"
                            << "0/1/typed";
    QTest::newRow("Cancel") << "cancel"
                            << "empty";
    QTest::newRow("Escape") << "escape"
                            << "empty";
}

void tst_dialogs::srchMainClose()
{
    QFETCH(QString, action);
    const searchArguments stored = record(2, 1, "Knee");
    wind_srchMain dlg;
    dlg.setSearch(stored);
    const auto drive = dialogDriver::whenShown<wind_srchMain>([&](wind_srchMain *d) {
        d->pop_srch[0]->setCurrentIndex(0);
        d->pop_srch[1]->setCurrentIndex(1);
        d->fld_srch[0]->setText("typed");
        if (action == "search") d->btn_srch[0]->click();
        else if (action == "cancel") d->btn_srch[1]->click();
        else QTest::keyClick(d->fld_srch[0], action == "return" ? Qt::Key_Return : Qt::Key_Escape);
    });
    dlg.exec();
    // The same object on every way out; Cancel clears it in place and doesn't swap it for a new
    // one.
    QCOMPARE(dlg.arguments(), stored);
    QTEST(describe(stored), "result");
}

// ---- Search and Replace -------------------------------------------------------

void tst_dialogs::srchTextNoRecord()
{
    wind_srchText dlg;
    // Starts true, so the last check passes only if arming the driver resets the flag and the
    // dialog then never appears.
    bool shown = true;
    // Counts show events through an event filter, which also catches a dialog that appears and
    // vanishes again at once, something `isVisible()` afterwards would miss.
    testenv::showCounter shows;
    dlg.installEventFilter(&shows);
    const auto drive = dialogDriver::whenShown<wind_srchText>([](wind_srchText *d) { d->reject(); }, &shown);
    dlg.newSearch(nullptr, nullptr);
    QVERIFY(!dlg.isVisible());
    QVERIFY(!dlg.settings());
    // Nothing is left to show it later: no event due, no timer of its own running.
    QVERIFY(testenv::settle());
    // A timer still running could bring the window up after the test has looked, so an idle event
    // queue alone isn't enough.
    for (const QTimer *t : dlg.findChildren<QTimer *>()) QVERIFY(!t->isActive());
    QCOMPARE(shows.count, 0);
    QVERIFY(!shown);
}

void tst_dialogs::srchText_data()
{
    // "Find" is enabled by the find text alone: a replacement typed without it leaves the button
    // disabled. An empty replacement is valid and is stored as such. Cancel and Escape leave the
    // record as it was, unlike Search and Select, which empties it.
    QTest::addColumn<QString>("find"); // in the record before
    QTest::addColumn<QString>("rplc");
    QTest::addColumn<QString>("typedFind"); // "=" leaves the field as it is
    QTest::addColumn<QString>("typedRplc");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("enabled"); // Find, after the timer's tick
    QTest::addColumn<QString>("after");
    // clang-format off
    QTest::newRow("first use, Find")          << ""  << ""  << "flu"   << "="   << "find"   << true  << "flu|";
    QTest::newRow("only replacement typed")   << ""  << ""  << "="     << "jab" << "return" << false << "|";
    QTest::newRow("find text cleared")        << "x" << "y" << ""      << "="   << "find"   << false << "x|y";
    QTest::newRow("Cancel after editing")     << "x" << "y" << "p"     << "q"   << "cancel" << true  << "x|y";
    QTest::newRow("Escape after editing")     << "x" << "y" << "p"     << "q"   << "escape" << true  << "x|y";
    // Blanks are text here, neither trimmed nor treated as empty: " a " and " " are stored just as
    // typed.
    QTest::newRow("blanks kept, by Return")   << ""  << ""  << " a "   << " "   << "return" << true  << " a | ";
    QTest::newRow("empty replacement stored") << "x" << "y" << "="     << ""    << "find"   << true  << "x|";
    QTest::newRow("reopened, confirmed texts")<< "x" << "y" << "="     << "="   << "find"   << true  << "x|y";
    // clang-format on
}

void tst_dialogs::srchText()
{
    QFETCH(QString, find);
    QFETCH(QString, rplc);
    QFETCH(QString, typedFind);
    QFETCH(QString, typedRplc);
    QFETCH(QString, action);
    auto settings = std::make_shared<Dictionary>();
    settings->setValue("find", find);
    settings->setValue("rplc", rplc);
    QWidget parent;
    showActive(&parent);

    QString shown;
    bool enabled = false, openAfter = false, ticked = false;
    const auto drive = dialogDriver::whenShown<wind_srchText>([&](wind_srchText *d) {
        // Taken before the edits, to show that the fields were filled from the record before the
        // dialog appeared.
        shown = d->fld_srch[0]->text() + "|" + d->fld_srch[1]->text();
        if (typedFind != "=") d->fld_srch[0]->setText(typedFind);
        if (typedRplc != "=") d->fld_srch[1]->setText(typedRplc);
        // The refresh timer's tick, fired now; it comes to rest.
        testenv::fireTimer(d->timr_updt);
        ticked = d->timr_updt->isSingleShot() && !d->timr_updt->isActive();
        enabled = d->btn_bar[0]->isEnabled();
        if (action == "find") d->btn_bar[0]->click();
        else if (action == "cancel") d->btn_bar[1]->click();
        else QTest::keyClick(d->fld_srch[0], action == "return" ? Qt::Key_Return : Qt::Key_Escape);
        // With "Find" disabled the dialog is still open at this point. It is closed with Cancel,
        // which keeps the record, so the "after" column still shows what the refused action left
        // there.
        openAfter = d->isVisible();
        if (openAfter) d->btn_bar[1]->click();
    });
    wind_srchText dlg;
    dlg.newSearch(settings, &parent);

    QCOMPARE(shown, find + "|" + rplc);
    QVERIFY(ticked);
    QTEST(enabled, "enabled");
    // A disabled Find takes neither a click nor Return.
    QCOMPARE(openAfter, !enabled && action != "escape" && action != "cancel");
    QCOMPARE(dlg.settings(), settings);
    QTEST(settings->text("find") + "|" + settings->text("rplc"), "after");
    // Confirming overwrites the two existing keys and adds none.
    QCOMPARE(settings->count(), 2);
}

// ---- About --------------------------------------------------------------------

void tst_dialogs::aboutTexts()
{
    wind_about dlg;
    QCOMPARE(dlg.windowTitle(), QString("About Halvorn"));
    QStringList texts;
    for (QLabel *l : dlg.lbl_about) texts << l->text();
    // Comparing whole lists fixes both the number of labels and their order, which
    // `aboutClosesOnRelease` relies on when it picks label 0 as the name.
    QCOMPARE(texts, QStringList({"Halvorn", "A Brondwick Project", wind_about::longVersion(),
                                 wind_about::shortVersion(), "CLICK TO CLOSE THIS WINDOW"}));
    QVERIFY(!wind_about::shortVersion().isEmpty());
    QVERIFY(wind_about::longVersion().contains(wind_about::shortVersion()));
}

void tst_dialogs::aboutClosesOnRelease_data()
{
    // Both places are needed because a label is a child widget and receives the mouse first; a
    // click on it must close the window just as one on the bare background does.
    QTest::addColumn<int>("label"); // -1: the window's background
    QTest::newRow("background") << -1;
    QTest::newRow("name label") << 0;
}

void tst_dialogs::aboutClosesOnRelease()
{
    QFETCH(int, label);
    wind_about dlg;
    showActive(&dlg);
    QWidget *target = label < 0 ? static_cast<QWidget *>(&dlg) : dlg.lbl_about[label];
    // The background point lies 3 pixels from the left and bottom edges, at (3, 247) in a window
    // 250 high.
    const QPoint at = label < 0 ? QPoint(3, dlg.height() - 3) : QPoint(5, 5);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    // Pressing alone must not close the window. Closing on the press would leave the release to
    // whatever lies beneath.
    QVERIFY(dlg.isVisible());
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QVERIFY(!dlg.isVisible());
}

void tst_dialogs::aboutMenu()
{
    wind_about dlg;
    showActive(&dlg);
    // The pass enables items according to the front window, which is why the dialog is shown and
    // active before it runs.
    mbar_main::instance()->enableItems();
    QStringList enabled;
    for (int i = 0; i <= 9; ++i)
        if (mi_file(i)->isEnabled()) enabled << QString::number(i);
    QCOMPARE(enabled, QStringList{"6"});
    // False means the window doesn't handle that item. Asked directly or through the menu bar's
    // dispatch, it must refuse item 3 and stay open; item 6, the one enabled, is accepted and
    // closes it.
    QVERIFY(!dlg._mi_file_Action(3));
    QVERIFY(dlg.isVisible());
    QVERIFY(!mbar_main::instance()->dispatch("mi_file", 3));
    QVERIFY(dlg.isVisible());
    QVERIFY(mbar_main::instance()->dispatch("mi_file", 6));
    QVERIFY(!dlg.isVisible());
}

// ---- Sizes and the menu bar's keys ---------------------------------------------

void tst_dialogs::menuKeysWithoutBar_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QSize>("size");
    // An empty sequence marks a dialog without such a command, and the last step of the test is
    // then skipped.
    QTest::addColumn<QKeySequence>("closeKey"); // the window's own menu command that closes it
    QTest::newRow("go to line") << "goto" << QSize(210, 85) << QKeySequence();
    QTest::newRow("search and select") << "srchMain" << QSize(445, 135) << QKeySequence();
    QTest::newRow("search and replace") << "srchText" << QSize(320, 125) << QKeySequence();
    QTest::newRow("about") << "about" << QSize(240, 250) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    QTest::newRow("date picker") << "dates" << QSize(240, 312) << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("password prompt") << "pwrd" << QSize(360, 125) << QKeySequence();
}

void tst_dialogs::menuKeysWithoutBar()
{
    QFETCH(QString, dialog);
    QFETCH(QSize, size);
    QFETCH(QKeySequence, closeKey);
    std::unique_ptr<QWidget> w;
    // Stays null for the about window, the date picker and the password prompt, which skip the
    // Edit keys; their size, hidden bar and Quit key are still checked.
    rbc_efldCore *field = nullptr;
    if (dialog == "goto") {
        auto *d = new wind_goto;
        field = d->fld_goto;
        w.reset(d);
    } else if (dialog == "srchMain") {
        auto *d = new wind_srchMain;
        field = d->fld_srch[0];
        w.reset(d);
    } else if (dialog == "srchText") {
        auto *d = new wind_srchText;
        field = d->fld_srch[1];
        w.reset(d);
    } else if (dialog == "about") {
        w.reset(new wind_about);
    } else if (dialog == "pwrd") {
        w.reset(new wind_pwrd); // its fields take no cut, copy or paste
    } else {
        auto *d = new wind_dates;
        d->setDate(QDate(2024, 5, 17));
        w.reset(d);
    }
    showActive(w.get());

    // Its size, fixed, and no menu bar shown.
    QCOMPARE(w->size(), size);
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    QCOMPARE(w->minimumSize(), size);
    QCOMPARE(w->maximumSize(), size);
    // A menu bar may exist as a child, since its actions supply the shortcuts; it just must not be
    // visible.
    for (const QMenuBar *bar : w->findChildren<QMenuBar *>()) QVERIFY(!bar->isVisible());

    // The Edit keys act on the focused field.
    if (field) {
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Digits, because the go-to field refuses letters and the same steps run on each field.
        field->setText("12");
        // Emptied first, so the "12" found afterwards can only have come from Cut.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); // Select All
        QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier); // Cut
        QCOMPARE(field->text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("12"));
        // The first paste fills the emptied field with "12" and leaves the caret at its end; the
        // second makes "1212". Undo then takes back one paste, not both.
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier); // Paste
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QString("1212"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier); // Undo
        QCOMPARE(field->text(), QString("12"));
        QTest::keyClicks(field, "3");
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier); // Copy
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("123"));
        // Copy must leave the text in place, where Cut removed it.
        QCOMPARE(field->text(), QString("123"));
    }

    // Quit's key reaches the application's quit.
    QSignalSpy quit(mi_quit(), &QAction::triggered);
    // A window may have no focused widget, and then the key goes to the window itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Q,
                    Qt::ControlModifier);
    QCOMPARE(quit.size(), 1);

    // The enabling pass asks the dialog as the front window: its own command's key works.
    if (!closeKey.isEmpty()) {
        // Quit's key must have left the window open, or the close below would prove nothing. This
        // step comes last because the window is gone after it.
        QVERIFY(w->isVisible());
        // Element 0 is the sequence's first key combination, and these sequences have just one.
        const QKeyCombination key = closeKey[0];
        QTest::keyClick(w.get(), key.key(), key.keyboardModifiers());
        QVERIFY(!w->isVisible());
    }
}

// The moc include has to follow in this same source file, because the `Q_OBJECT` class is defined
// here and not in a header.
HALVORN_TEST_MAIN(tst_dialogs)
#include "tst_dialogs.moc"
