// The three-part date entry and the date picker: the picker's grid for
// months that start on each weekday, leap years, the year bounds, Today,
// Cancel, Set and Close Window; the arrows' bounds; parts that fill on
// focus; dates built from all parts at once and refused when they don't
// exist; the calendar button marking the window changed.
#include "TestMain.h"

#include "Menus.h"

#include "controls/rbc_bbtnDate.h"
#include "controls/rbc_efldDate.h"
#include "controls/rbc_updnDate.h"
#include "controls/wind_dates.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {
// Holds three date parts, the arrows, the calendar button and one unrelated field, wired through
// callbacks as an edit window would wire them. A part finds its neighbour through fieldNext,
// reports focus through fieldLock and reports edits through coreChanged; the arrows and the button
// find the parts through callbacks of their own. The tests fill the parts, act on the widgets and
// then compare the texts, the count of change events and the window's changed mark. Tests of the
// picker alone make a wind_dates directly, with or without this window as its parent.
class DateWindow : public rbc_windEdit {
public:
    DateWindow()
    {
        setObjectName("wind_test");
        auto *body = new QWidget(this);
        auto *lay = new QHBoxLayout(body);
        for (int i = 0; i < 3; ++i) {
            // The index is the part's meaning throughout: 0 is the year, 1 the month and 2 the
            // day. The same number is used by fieldNext, fieldDate and the order of parts.
            auto *f = new rbc_efldDate(i, body);
            f->setObjectName(QString("fld_date_%1").arg(i));
            f->on_fieldNext.bind(this, &DateWindow::fld_date_fieldNext);
            f->on_fieldLock.bind(this, &DateWindow::fld_date_fieldLock);
            f->on_coreChanged.bind(this, &DateWindow::fld_date_coreChanged);
            parts << f;
            lay->addWidget(f);
        }
        upd = new rbc_updnDate(body);
        upd->setObjectName("upd_date");
        // The arrows start disabled because no part has the focus yet; fld_date_fieldLock()
        // switches them from then on.
        upd->setEnabled(false);
        upd->on_fieldDate.bind(this, &DateWindow::upd_date_fieldDate);
        btn = new rbc_bbtnDate(body);
        btn->setObjectName("btn_date");
        btn->setText("...");
        // Without a focus policy a click on the button leaves the focus in the part being edited,
        // so the date is not treated as left while the picker opens.
        btn->setFocusPolicy(Qt::NoFocus);
        btn->on_fieldYear.bind(this, &DateWindow::btn_date_fieldYear);
        other = new rbc_efldCore(body);
        other->setObjectName("fld_other");
        lay->addWidget(upd);
        lay->addWidget(btn);
        lay->addWidget(other);
        setCentralWidget(body);
    }
    // Year leads to month and month to day; the null after the day ends a walk over the parts. A
    // walk begun at part 1 therefore never sees the year.
    rbc_efldDate *fld_date_fieldNext(int index) { return index < 2 ? parts[index + 1] : nullptr; }
    void fld_date_fieldLock(int, bool focused) { upd->setEnabled(focused); }
    // Counts events as well as marking the window, so a test can tell one edit from two where the
    // changed mark would look the same.
    void fld_date_coreChanged()
    {
        ++changes;
        setChanged(true);
    }
    // value() gives null for an index outside the list, where parts[part] would be out of bounds.
    rbc_efldDate *upd_date_fieldDate(int part) { return parts.value(part); }
    rbc_efldDate *btn_date_fieldYear() { return parts[0]; }

    // Writes the texts directly and not as typing, so no change event is counted; arrows() relies
    // on the count still being 0 after this.
    void fill(const QString &y, const QString &m, const QString &d)
    {
        parts[0]->setString(y);
        parts[1]->setString(m);
        parts[2]->setString(d);
    }
    QStringList texts() const { return {parts[0]->text(), parts[1]->text(), parts[2]->text()}; }

    using rbc_windEdit::isChanged;
    using rbc_windEdit::setChanged;
    QList<rbc_efldDate *> parts;
    rbc_updnDate *upd;
    rbc_bbtnDate *btn;
    rbc_efldCore *other;
    int changes = 0;
};

// What the picker shows: "year month-index day-index" and the visible day buttons as
// "first..last" of their indexes; checks that they are numbered 1 upwards.
struct Shown {
    QString year;
    int month = -1;     // the one pressed month button, -1 for none or several
    int firstDay = -1;  // index of the first visible day button
    int length = 0;     // visible day buttons
    int pressedDay = 0; // caption of the pressed visible day button, 0 for none
    bool numbered = true;
};

// Reads the picker's state from its widgets alone, so the tests can compare what is displayed
// separately from the date that getDate() returns.
Shown shown(const wind_dates &w)
{
    Shown s;
    s.year = w.fld_year->text();
    // The first pressed month gives its index and a second one turns it into -2. Neither none nor
    // several can then equal an expected month of 0 to 11.
    for (int i = 0; i < 12; ++i)
        if (w.btn_mnth[i]->isChecked()) s.month = s.month == -1 ? i : -2;
    int pressed = 0;
    for (int i = 0; i < 42; ++i) {
        QToolButton *b = w.btn_day[i];
        // isHidden() tells whether the button itself was hidden. isVisible() would be false for
        // all of them while the picker has not been shown, as in pickerLayout().
        if (b->isHidden()) continue;
        if (s.firstDay < 0) s.firstDay = i;
        ++s.length;
        // Checks two things at once: the visible buttons have no gap and their captions count from
        // 1. With the first at index 4, the third visible one must be at index 6 and read "3".
        if (i != s.firstDay + s.length - 1 || b->text() != QString::number(s.length)) s.numbered = false;
        if (b->isChecked()) {
            s.pressedDay = b->text().toInt();
            ++pressed;
        }
    }
    // Several pressed days give -1, which no expected day equals, so a stale press left beside the
    // new one fails the comparison.
    if (pressed > 1) s.pressedDay = -1;
    return s;
}

// Runs `act` on the picker once the calendar button has opened it.
void whenPickerOpens(DateWindow &w, std::function<void(wind_dates *)> act)
{
    // The timer must be set before the click or key that opens the picker, because that call does
    // not return until the picker closes. The zero timer then fires inside the picker's own event
    // loop. `act` is copied into the lambda since this function has returned by then, and it has
    // to close the picker or the caller stays blocked.
    QTimer::singleShot(0, &w, [&w, act] {
        auto *p = w.findChild<wind_dates *>();
        QVERIFY(p && p->isVisible());
        act(p);
    });
}
} // namespace

class tst_dates : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row too, so a row starts with a fresh window and nothing carries over
    // from the one before.
    void init();
    void cleanup() { w.reset(); }

    void pickerLayout_data();
    void pickerLayout();
    void weekdaysAgreeWithCalendar();
    void pickerYearArrows_data();
    void pickerYearArrows();
    void pickerMonthAndDayClicks();
    void pickerWindow();
    void pickerBar_data();
    void pickerBar();

    void arrows_data();
    void arrows();
    void arrowsNeedAFocusedPart();
    void partsFillOnFocus_data();
    void partsFillOnFocus();
    void untypedValues_data();
    void untypedValues();
    void typingReplacesFocusedPart_data();
    void typingReplacesFocusedPart();
    void typingStaysWithinDigitPlaces();
    void setDateAndReset();
    void getDate_data();
    void getDate();
    void validateDate();
    void settleDate_data();
    void settleDate();
    void calendarButton_data();
    void calendarButton();
    void pickerOpensBesideItsButton_data();
    void pickerOpensBesideItsButton();

private:
    std::unique_ptr<DateWindow> w;
};

void tst_dates::init()
{
    // The log of boxes outlives a window, and tests such as validateDate() compare its exact size,
    // so it has to start empty.
    mDialog::resetLog();
    w = std::make_unique<DateWindow>();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // The focus leaves the parts before they are cleared, since a focused empty part shows today's
    // value. The count and the changed mark are reset last, so nothing raised during this setup is
    // charged to the test.
    w->other->setFocus();
    w->fill("", "", ""); // the first focus on show filled the year part
    w->changes = 0;
    w->setChanged(false);
}

// ---- the picker -----------------------------------------------------------

void tst_dates::pickerLayout_data()
{
    QTest::addColumn<QDate>("date");
    // Index of the grid button that carries day 1, with Sunday in column 0. A month that starts on
    // a Thursday and has 31 days, such as October 2020, occupies buttons 4 to 34.
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<int>("length");
    // clang-format off
    QTest::newRow("Feb 2015, Sunday")    << QDate(2015, 2, 10) << 0 << 28;
    QTest::newRow("Jan 1900, Monday")    << QDate(1900, 1, 1)  << 1 << 31;
    QTest::newRow("Sep 2020, Tuesday")   << QDate(2020, 9, 30) << 2 << 30;
    QTest::newRow("Jan 2020, Wednesday") << QDate(2020, 1, 15) << 3 << 31;
    QTest::newRow("Oct 2020, Thursday")  << QDate(2020, 10, 1) << 4 << 31;
    QTest::newRow("May 2020, Friday")    << QDate(2020, 5, 31) << 5 << 31;
    QTest::newRow("Aug 2020, Saturday")  << QDate(2020, 8, 31) << 6 << 31; // the last grid button is 36
    // 1900 is divisible by 100 but not by 400 and has no leap day; 2000 in the next row is
    // divisible by 400 and has one. A plain test for division by 4 would fail here.
    QTest::newRow("Feb 1900, common")    << QDate(1900, 2, 28) << 4 << 28;
    QTest::newRow("Feb 2000, leap")      << QDate(2000, 2, 29) << 2 << 29;
    QTest::newRow("Feb 2024, leap")      << QDate(2024, 2, 1)  << 4 << 29;
    QTest::newRow("Feb 2023, common")    << QDate(2023, 2, 1)  << 3 << 28;
    // Years shorter and longer than four digits: 987 is shown as "0987", while 12345 is shown
    // whole and not cut.
    QTest::newRow("year 987")            << QDate(987, 6, 5)   << 5 << 30;
    QTest::newRow("year 12345")          << QDate(12345, 3, 3) << 4 << 31;
    // clang-format on
}

void tst_dates::pickerLayout()
{
    QFETCH(QDate, date);
    QFETCH(int, firstDay);
    QFETCH(int, length);
    wind_dates p;
    // Made: "0000", every day button shown as "00", nothing pressed.
    Shown s = shown(p);
    QCOMPARE(s.year, QString("0000"));
    // Six weeks of seven buttons. The longest need is a 31-day month starting on Saturday, 6 + 31
    // = 37 buttons, so the last five are spare once a date is set.
    QCOMPARE(s.length, 42);
    QCOMPARE(p.btn_day[41]->text(), QString("00"));

    p.setDate(date);
    s = shown(p);
    // Four is a minimum width, so short years gain leading zeros and longer ones keep all their
    // digits.
    QCOMPARE(s.year, QString("%1").arg(date.year(), 4, 10, QLatin1Char('0')));
    QCOMPARE(s.month, date.month() - 1);
    QCOMPARE(s.firstDay, firstDay);
    QCOMPARE(s.length, length);
    QVERIFY(s.numbered);
    QCOMPARE(s.pressedDay, date.day());
    QCOMPARE(p.getDate(), date);
}

void tst_dates::weekdaysAgreeWithCalendar()
{
    // Zeller's weekday against the calendar's, for every month of 1900 to 2199.
    QStringList wrong;
    // The range holds both kinds of century year: 2000 is leap, while 1900 and 2100 are not.
    // Mismatches are collected and reported together, which shows whether a single month or a
    // whole pattern is wrong.
    for (int y = 1900; y < 2200; ++y)
        for (int m = 1; m <= 12; ++m) {
            const QDate first(y, m, 1);
            // QDate counts Monday as 1 and Sunday as 7, while dayOfWeek() counts from Saturday as
            // 0. Adding 1 and taking the rest by 7 converts: Saturday 6 gives 0, Sunday 7 gives 1,
            // Monday 1 gives 2. This differs from the grid, where Sunday is column 0.
            if (wind_dates::dayOfWeek(y, m, 1) != (first.dayOfWeek() + 1) % 7) wrong << first.toString(Qt::ISODate);
            if (wind_dates::monthLength(y, m) != first.daysInMonth()) wrong << first.toString("yyyy-MM length");
        }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
}

void tst_dates::pickerYearArrows_data()
{
    QTest::addColumn<QDate>("held");
    QTest::addColumn<int>("member"); // 1 "<", 0 ">"
    QTest::addColumn<QString>("year");
    QTest::addColumn<QDate>("result");
    QTest::newRow("< on 1901") << QDate(1901, 5, 6) << 1 << "1900" << QDate(1900, 5, 6);
    QTest::newRow("< on 1900 stays") << QDate(1900, 5, 6) << 1 << "1900" << QDate(1900, 5, 6);
    // A year already below the lower bound is raised to it, so here the down arrow moves the date
    // forward by fifty years.
    QTest::newRow("< on 1850 jumps to 1900") << QDate(1850, 5, 6) << 1 << "1900" << QDate(1900, 5, 6);
    QTest::newRow("> on 2020") << QDate(2020, 12, 31) << 0 << "2021" << QDate(2021, 12, 31);
    QTest::newRow("> on 987") << QDate(987, 1, 2) << 0 << "0988" << QDate(988, 1, 2);
    QTest::newRow("> on 9998") << QDate(9998, 1, 2) << 0 << "9999" << QDate(9999, 1, 2);
    QTest::newRow("> on 9999 stays") << QDate(9999, 1, 2) << 0 << "9999" << QDate(9999, 1, 2);
    // 2025 has no 29 February, so the day falls back to the 28th and the held date stays a real
    // one.
    QTest::newRow("> from 29 Feb") << QDate(2024, 2, 29) << 0 << "2025" << QDate(2025, 2, 28);
}

void tst_dates::pickerYearArrows()
{
    QFETCH(QDate, held);
    QFETCH(int, member);
    QFETCH(QString, year);
    QFETCH(QDate, result);
    wind_dates p;
    p.setDate(held);
    p.btn_year[member]->click();
    // The held date and the displayed grid are checked separately, since a year change also has to
    // lay out the days anew: from 29 February 2024 to 2025 the grid shrinks from 29 buttons to 28.
    QCOMPARE(p.getDate(), result);
    const Shown s = shown(p);
    QCOMPARE(s.year, year);
    QCOMPARE(s.month, result.month() - 1);
    QCOMPARE(s.length, result.daysInMonth());
    QCOMPARE(s.pressedDay, result.day());
}

void tst_dates::pickerMonthAndDayClicks()
{
    wind_dates p;
    p.setDate(QDate(2021, 1, 31));
    p.btn_mnth[0]->click(); // the selected month again
    QCOMPARE(p.getDate(), QDate(2021, 1, 31));
    // A click on a button that is already pressed must not release it, or the picker would hold a
    // month that it no longer shows.
    QCOMPARE(shown(p).month, 0);

    p.btn_mnth[3]->click(); // April has no 31st: its last day
    QCOMPARE(p.getDate(), QDate(2021, 4, 30));
    Shown s = shown(p);
    QCOMPARE(s.month, 3);
    // April 2021 starts on a Thursday, so day 1 moves to button 4, and the pressed button has to
    // follow the new layout.
    QCOMPARE(s.firstDay, 4);
    QCOMPARE(s.pressedDay, 30);

    // Day n sits at the first day's index plus n - 1, so the 12th is button 4 + 11 = 15.
    p.btn_day[4 + 11]->click(); // the 12th
    QCOMPARE(p.getDate(), QDate(2021, 4, 12));
    s = shown(p);
    QCOMPARE(s.year, QString("2021"));
    QCOMPARE(s.month, 3);
    QCOMPARE(s.firstDay, 4);
    QCOMPARE(s.length, 30);
    QCOMPARE(s.pressedDay, 12);
    p.btn_day[4 + 11]->click(); // the selected day again
    QCOMPARE(shown(p).pressedDay, 12);
    QCOMPARE(p.getDate(), QDate(2021, 4, 12));
}

void tst_dates::pickerWindow()
{
    wind_dates p(w.get());
    QCOMPARE(p.objectName(), QString("wind_dates"));
    QCOMPARE(p.windowTitle(), QString("Pick a Date"));
    QCOMPARE(p.size(), QSize(240, 312));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(p.minimumSize(), p.maximumSize());
    QVERIFY(!p.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QStringList bar;
    // The member indexes do not follow the screen: 1 is Today on the left, 0 is Cancel in the
    // middle and 2 is Set on the right. The positions are confirmed further down, once the window
    // is shown.
    for (int i : {1, 0, 2}) bar << p.btn_bar[i]->text();
    QCOMPARE(bar, (QStringList{"Today", "Cancel", "Set"}));
    QStringList labels;
    // Labels are indexed as dayOfWeek() counts, with Saturday as 0, so index 0 is read last to get
    // the order on screen.
    for (int i : {1, 2, 3, 4, 5, 6, 0}) labels << p.lbl_day[i]->text();
    QCOMPARE(labels, (QStringList{"Su", "M", "Tu", "W", "Th", "F", "Sa"}));
    QCOMPARE(p.btn_mnth[11]->text(), QString("DEC"));
    for (const char *name :
         {"btn_year_0", "btn_year_1", "fld_year", "btn_mnth_11", "btn_day_41", "lbl_day_0", "sep_dates", "btn_bar_2"})
        QVERIFY2(p.findChild<QWidget *>(name), name);
    QCOMPARE(p.btn_day[0]->focusPolicy(), Qt::NoFocus);

    // In front, the File menu offers only Close Window; no Minimize or Zoom.
    p.setDate(QDate(2020, 2, 2));
    p.show();
    QTRY_VERIFY(p.isActiveWindow()); // over its parent
    QVERIFY(p.btn_bar[1]->x() < p.btn_bar[0]->x());
    QVERIFY(p.btn_bar[0]->x() < p.btn_bar[2]->x());
    // Button 36 is the last one a month can need, 6 + 31 - 1, so the grid must end above the bar
    // at that row even though the month shown here is shorter.
    QVERIFY(p.btn_day[36]->geometry().bottom() < p.btn_bar[2]->y());
    // Item states are worked out on request for the window in front, so this call has to come
    // after the picker is active and before the items are read.
    mbar_main::instance()->enableItems();
    QString enabled;
    for (int i = 0; i <= 9; ++i) enabled += mi_file(i)->isEnabled() ? '1' : '0';
    // One digit for each File item from 0 to 9; the single 1 at position 3 is Close Window, the
    // item that pickerBar() dispatches.
    QCOMPARE(enabled, QString("0001000000"));
    QVERIFY(!mi_wind(0)->isEnabled());
    QVERIFY(!mi_wind(1)->isEnabled());
}

void tst_dates::pickerBar_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("open");
    // The date held after the action. It is invalid after Cancel and Escape, which is how the
    // caller learns that nothing was picked, although a date had been set and changed before.
    QTest::addColumn<QDate>("result");
    const QDate picked(1999, 7, 4);
    QTest::newRow("Set") << "Set" << false << picked;
    QTest::newRow("Cancel") << "Cancel" << false << QDate();
    QTest::newRow("Escape") << "Escape" << false << QDate();
    // Closing from the menu counts as accepting: it keeps the picked date as Set does, unlike
    // Escape.
    QTest::newRow("Close Window") << "CloseWindow" << false << picked;
    // Today selects the date but leaves the picker open, so a further Set or Cancel still decides.
    QTest::newRow("Today") << "Today" << true << QDate::currentDate();
    QTest::newRow("Today, then Set") << "Today Set" << false << QDate::currentDate();
}

void tst_dates::pickerBar()
{
    QFETCH(QString, action);
    QFETCH(bool, open);
    QFETCH(QDate, result);
    wind_dates p(w.get());
    p.setDate(QDate(2010, 3, 3));
    p.show();
    QTRY_VERIFY(p.isActiveWindow()); // over its parent
    // The user picks 4 July 1999 first.
    p.btn_year[1]->click();
    // Together with the click before it this makes eleven steps down, from 2010 to 1999.
    for (int i = 0; i < 10; ++i) p.btn_year[1]->click();
    p.btn_mnth[6]->click();
    // The first day is on button 4, so the 4th is on button 4 + 3 = 7.
    p.btn_day[4 + 3]->click(); // July 1999 starts on a Thursday
    QCOMPARE(p.getDate(), QDate(1999, 7, 4));

    for (const QString &a : action.split(' ')) {
        if (a == "Set") p.btn_bar[2]->click();
        else if (a == "Cancel") p.btn_bar[0]->click();
        else if (a == "Today") p.btn_bar[1]->click();
        else if (a == "Escape") QTest::keyClick(&p, Qt::Key_Escape);
        else {
            // The menu items are brought up to date for the picker before the dispatch, so that
            // Close Window is enabled when it is chosen.
            mbar_main::instance()->enableItems();
            QVERIFY(mbar_main::instance()->dispatch("mi_file", 3));
        }
    }
    QCOMPARE(p.isVisible(), open);
    QCOMPARE(p.getDate(), result);
    // After a cancel there is no date to compare with, so the grid is checked only where one is
    // expected.
    if (result.isValid()) {
        const Shown s = shown(p);
        QCOMPARE(s.year, QString::number(result.year()));
        QCOMPARE(s.month, result.month() - 1);
        QCOMPARE(s.pressedDay, result.day());
    }
}

// ---- the date entry -------------------------------------------------------

void tst_dates::arrows_data()
{
    QTest::addColumn<QStringList>("parts"); // year, month, day
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("result");
    // clang-format off
    QTest::newRow("day up, Feb 1900")     << QStringList{"1900", "2", "28"} << 2 << +1 << QStringList{"1900", "2", "28"};
    QTest::newRow("day up, Feb 2000")     << QStringList{"2000", "2", "28"} << 2 << +1 << QStringList{"2000", "2", "29"};
    QTest::newRow("day up, Feb 2023")     << QStringList{"2023", "2", "28"} << 2 << +1 << QStringList{"2023", "2", "28"};
    QTest::newRow("day up, 29 Feb 2024")  << QStringList{"2024", "2", "29"} << 2 << +1 << QStringList{"2024", "2", "29"};
    // The day is brought within the month even when that goes against the arrow: up on 31 April
    // gives 30.
    QTest::newRow("day up, 31 April")     << QStringList{"2020", "4", "31"} << 2 << +1 << QStringList{"2020", "4", "30"};
    QTest::newRow("day down, 31 April")   << QStringList{"2020", "4", "31"} << 2 << -1 << QStringList{"2020", "4", "30"};
    // With no month to give a length, 30 days is the limit, so a day of 30 does not rise.
    QTest::newRow("day up, no month")     << QStringList{"2020", "",  "30"} << 2 << +1 << QStringList{"2020", "",  "30"};
    QTest::newRow("day up, month 13")     << QStringList{"2020", "13", "29"} << 2 << +1 << QStringList{"2020", "13", "30"};
    QTest::newRow("day down at 1")        << QStringList{"2020", "5", "1"}  << 2 << -1 << QStringList{"2020", "5", "1"};
    QTest::newRow("month up at 12")       << QStringList{"2020", "12", "5"} << 1 << +1 << QStringList{"2020", "12", "5"};
    QTest::newRow("month down at 1")      << QStringList{"2020", "1", "5"}  << 1 << -1 << QStringList{"2020", "1", "5"};
    // A month step changes the month alone. 31 January becomes 31 February in the parts, and such
    // a date is caught when it is read, not while stepping.
    QTest::newRow("month up keeps day")   << QStringList{"2020", "1", "31"} << 1 << +1 << QStringList{"2020", "2", "31"};
    // The text is read as a number and written back without padding, so "07" steps to "8" and not
    // to "08".
    QTest::newRow("typed 07 up")          << QStringList{"2020", "07", "5"} << 1 << +1 << QStringList{"2020", "8", "5"};
    QTest::newRow("year down at 1")       << QStringList{"1", "1", "1"}     << 0 << -1 << QStringList{"1", "1", "1"};
    QTest::newRow("year up")              << QStringList{"2020", "3", "4"}  << 0 << +1 << QStringList{"2021", "3", "4"};
    QTest::newRow("year up at 9999")      << QStringList{"9999", "3", "4"}  << 0 << +1 << QStringList{"9999", "3", "4"};
    // clang-format on
}

void tst_dates::arrows()
{
    QFETCH(QStringList, parts);
    QFETCH(int, focus);
    QFETCH(int, step);
    QFETCH(QStringList, result);
    w->fill(parts[0], parts[1], parts[2]);
    QVERIFY(!w->upd->isEnabled());
    w->parts[focus]->setFocus();
    QVERIFY(w->parts[focus]->hasFocus());
    QVERIFY(w->upd->isEnabled()); // the window's answer to fieldLock
    QCOMPARE(w->changes, 0);      // the part held text: focusing wrote nothing

    // The click goes to the arrow itself and not to its handler, so this also shows that the arrow
    // does not take the focus away from the part it has to change.
    QTest::mouseClick(step > 0 ? w->upd->upArrow() : w->upd->downArrow(), Qt::LeftButton);
    QCOMPARE(w->texts(), result);
    // A step is typing: one change event when the text changed, and the focus stays.
    QCOMPARE(w->changes, result == parts ? 0 : 1);
    // A step stopped at a bound must leave the window unmarked, or the user would be asked about a
    // change that never happened.
    QCOMPARE(w->isChanged(), result != parts);
    QVERIFY(w->parts[focus]->hasFocus());

    w->other->setFocus();
    QVERIFY(!w->parts[focus]->hasFocus());
    QVERIFY(!w->upd->isEnabled());
}

void tst_dates::arrowsNeedAFocusedPart()
{
    w->fill("2020", "5", "5");
    // Enables the arrows by hand while the unrelated field has the focus. The handlers must look
    // for a focused part themselves and not take being enabled as proof that there is one.
    w->upd->setEnabled(true);
    w->upd->Event_Up();
    w->upd->Event_Down();
    QCOMPARE(w->texts(), (QStringList{"2020", "5", "5"}));
    QCOMPARE(w->changes, 0);
}

void tst_dates::partsFillOnFocus_data()
{
    const QDate t = QDate::currentDate();
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QList<int>>("focused"); // in this order, then the focus leaves
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("changes");
    const QString y = QString::number(t.year()), m = QString::number(t.month()), d = QString::number(t.day());
    // An untouched date only shows today's values while it has the focus; one
    // that holds a part is completed as typing would.
    // clang-format off
    QTest::newRow("empty year")            << QStringList{"", "", ""}       << QList<int>{0}       << QStringList{"", "", ""}        << 0;
    QTest::newRow("empty month")           << QStringList{"", "", ""}       << QList<int>{1}       << QStringList{"", "", ""}        << 0;
    QTest::newRow("empty day")             << QStringList{"", "", ""}       << QList<int>{2}       << QStringList{"", "", ""}        << 0;
    // Passing through the whole date shows today's values in turn, yet leaving it clears them
    // again, so tabbing through a form does not enter a date.
    QTest::newRow("all three in turn")     << QStringList{"", "", ""}       << QList<int>{0, 1, 2} << QStringList{"", "", ""}        << 0;
    QTest::newRow("focused twice")         << QStringList{"", "", ""}       << QList<int>{2, 0, 2} << QStringList{"", "", ""}        << 0;
    // The held year makes this a started date, so the month and then the day are kept as they are
    // focused, with one change event for each.
    QTest::newRow("held year completed")   << QStringList{"2001", "", ""}   << QList<int>{1, 2}    << QStringList{"2001", m, d}      << 2;
    // Only the year is focused, so only the year is completed; the month stays empty because the
    // focus never reached it.
    QTest::newRow("held day completed")    << QStringList{"", "", "5"}      << QList<int>{0}       << QStringList{y, "", "5"}        << 1;
    QTest::newRow("typed 07 kept")         << QStringList{"2001", "07", ""} << QList<int>{1}       << QStringList{"2001", "07", ""}  << 0;
    // A part counts as held when it has any text, so "0" is not replaced by today's year although
    // its number is zero.
    QTest::newRow("0 kept")                << QStringList{"0", "", ""}      << QList<int>{0}       << QStringList{"0", "", ""}       << 0;
    // clang-format on
}

void tst_dates::partsFillOnFocus()
{
    QFETCH(QStringList, parts);
    QFETCH(QList<int>, focused);
    QFETCH(QStringList, result);
    QFETCH(int, changes);
    const QDate t = QDate::currentDate();
    // Ordered like the parts, so index i gives the value that part i shows when it is empty.
    const int today[3] = {t.year(), t.month(), t.day()};
    w->fill(parts[0], parts[1], parts[2]);
    for (int i : focused) {
        w->parts[i]->setFocus(Qt::TabFocusReason);
        // What the part shows while it has the focus: what it held, else today's value.
        QCOMPARE(w->parts[i]->text(), parts[i].isEmpty() ? QString::number(today[i]) : parts[i]);
    }
    w->other->setFocus(Qt::TabFocusReason);
    QCOMPARE(w->texts(), result);
    QCOMPARE(w->changes, changes);
    QCOMPARE(w->isChanged(), changes > 0);
}

// What a person does in an empty date, step by step ("f<part>" focus by Tab,
// "k<digits>" typed, "up"/"down" keys, "pick" Alt+Down then Set in the
// calendar, "out" focus to another field), and what the date then holds.
void tst_dates::untypedValues_data()
{
    const QDate t = QDate::currentDate();
    const QString y = QString::number(t.year()), m = QString::number(t.month()), d = QString::number(t.day());
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("empty"); // isEmptyDate() at the end
    QTest::addColumn<QString>("told"); // the note shown, "" for none
    const QString digitsOnly = "This field takes digits only. Nothing was pasted.";
    // The day stepped up with no month is bound by 30 days.
    const QString dayUp = QString::number(std::min(t.day() + 1, 30));
    // clang-format off
    QTest::newRow("tabbed through")         << "f0 f1 f2 out"          << QStringList{"", "", ""}          << false << true << "";
    QTest::newRow("back through the day")   << "f2 f1 f0 out"          << QStringList{"", "", ""}          << false << true << "";
    // The focus is still inside the date, so the year goes on showing its value after the focus
    // has moved to the month. The date is nevertheless empty and unchanged, because nothing shown
    // was typed.
    QTest::newRow("still focused")          << "f0 f1"                 << QStringList{y, m, ""}            << false << true << "";
    // Typing the month turns the shown year into a kept value, and the day is then completed when
    // it gains the focus.
    QTest::newRow("typed in part")          << "f0 f1 k3 f2 out"       << QStringList{y, "3", d}           << true  << false << "";
    // The month and day stay empty since they never had the focus; completion happens on focus and
    // not when the date is left.
    QTest::newRow("typed year only")        << "f0 k1999 out"          << QStringList{"1999", "", ""}      << true  << false << "";
    QTest::newRow("typed whole")            << "f0 k1999 f1 k4 f2 k9 out" << QStringList{"1999", "4", "9"} << true  << false << "";
    QTest::newRow("stepped")                << "f2 up out"             << QStringList{"", "", dayUp}       << true  << false << "";
    // The step makes the year a typed value, so the month and day that follow are kept instead of
    // being cleared on leaving.
    QTest::newRow("stepped, then tabbed")   << "f0 down f1 f2 out"     << QStringList{QString::number(t.year() - 1), m, d} << true << false << "";
    // Set confirms the very values that are being shown, yet they become entered ones: the window
    // is marked changed although the month's text is the same as before.
    QTest::newRow("today picked")           << "f1 pick out"           << QStringList{y, m, d}             << true  << false << "";
    // A paste is typing, by Ctrl+V (v), the Edit menu (e) or the part's contextual menu (c): the digit a part
    // shows becomes typed; what typing refuses is refused whole, and told.
    QTest::newRow("c: another digit")   << "f0 f1 c3 f2 out"  << QStringList{y, "3", d}   << true  << false << "";
    // Shift+Insert (s) pastes as Ctrl+V does; the middle button (m) pastes the selection where it is clicked.
    for (const char *how : {"v", "e", "c", "s", "m"}) {
        const QString h = QString::fromLatin1(how);
        // This case expects the shown digits to be replaced by the same ones. That fits the ways
        // that paste over the selection, not the middle button, which inserts where it is clicked.
        if (*how != 'm')
        QTest::addRow("%s: the digit shown", how)  << "f1 " + h + m + " out"     << QStringList{"", m, ""}   << true  << false << "";
        QTest::addRow("%s: a sign", how)           << "f1 " + h + "+3 out"       << QStringList{"", "", ""}  << false << true  << digitsOnly;
        // The refused paste leaves the shown month in place, and it is kept on leaving because the
        // year was typed. The letter typed afterwards is refused without a second note, so exactly
        // one is expected.
        QTest::addRow("%s: a letter, then typed", how) << "f0 k1999 f1 " + h + "1a kb out" << QStringList{"1999", m, ""} << true << false << digitsOnly;
        // Five digits for a part that holds four: the paste is refused whole instead of being cut
        // to 1234, and the date stays empty.
        QTest::addRow("%s: past the year's limit", how) << "f0 " + h + "12345 out" << QStringList{"", "", ""} << false << true
                                                         << "This field keeps at most 4 characters. Nothing was pasted.";
    }
    // clang-format on
}

void tst_dates::untypedValues()
{
    QFETCH(QString, steps);
    for (const QString &step : steps.split(' ')) {
        // Read anew for each step, because an earlier step may have moved the focus; typing and
        // pasting go to the widget that has it now.
        QWidget *focused = QApplication::focusWidget();
        if (step == "out") w->other->setFocus(Qt::TabFocusReason);
        else if (step.startsWith('f')) w->parts[step.mid(1).toInt()]->setFocus(Qt::TabFocusReason);
        else if (step.startsWith('k')) QTest::keyClicks(focused, step.mid(1));
        else if (step.startsWith('v')) {
            QApplication::clipboard()->setText(step.mid(1));
            QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
        } else if (step.startsWith('e')) {
            QApplication::clipboard()->setText(step.mid(1));
            QVERIFY(testmenu::choose(w.get(), "mi_edit", 3));
        } else if (step.startsWith('c')) {
            QApplication::clipboard()->setText(step.mid(1));
            testmenu::chooseInContextMenu(focused, "Paste");
        } else if (step.startsWith('s')) {
            QApplication::clipboard()->setText(step.mid(1));
            QTest::keyClick(focused, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (step.startsWith('m')) {
            // Stands in for the system's selection, which the test cannot rely on. The text is
            // captured by value, and the source is removed after the click so that later steps and
            // tests do not see it.
            rbc_efldBase::setSelectionSource([text = step.mid(1)] { return std::optional<QString>(text); });
            QTest::mouseClick(focused, Qt::MiddleButton);
            rbc_efldBase::setSelectionSource({});
        }
        else if (step == "up" || step == "down") QTest::keyClick(focused, step == "up" ? Qt::Key_Up : Qt::Key_Down);
        else if (step == "pick") {
            bool picked = false;
            // Set up before the key is sent, since the key press returns only when the picker has
            // closed. `picked` then proves that the picker opened, as a key that did nothing would
            // otherwise go unnoticed.
            whenPickerOpens(*w, [&](wind_dates *p) {
                picked = true;
                p->btn_bar[2]->click();
            });
            QTest::keyClick(focused, Qt::Key_Down, Qt::AltModifier);
            QVERIFY(picked);
            // The focus may come back a little after the picker closes, so this waits for it; the
            // next step would otherwise be sent to the wrong widget.
            QTRY_COMPARE(QApplication::focusWidget(), focused);
        }
    }
    QTEST(w->texts(), "result");
    QTEST(w->isChanged(), "changed");
    QTEST(w->parts[0]->isEmptyDate(), "empty");
    QFETCH(QString, told);
    // Compares the whole list, so a note shown twice, or one where none is due, fails as well as a
    // wrong text.
    QCOMPARE(mDialog::noteLog(), told.isEmpty() ? QStringList() : QStringList{told});
}

void tst_dates::typingReplacesFocusedPart_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("how"); // "tab", "click", or "window" (set by the window)
    QTest::addColumn<QString>("typed");
    // clang-format off
    QTest::newRow("tab into the empty year")    << QStringList{"", "", ""}           << 0 << "tab"    << "1970";
    QTest::newRow("tab into the empty month")   << QStringList{"1970", "", ""}       << 1 << "tab"    << "04";
    QTest::newRow("tab into the empty day")     << QStringList{"1970", "4", ""}      << 2 << "tab"    << "9";
    QTest::newRow("click into the empty year")  << QStringList{"", "", ""}           << 0 << "click"  << "1970";
    QTest::newRow("click into the empty month") << QStringList{"", "", ""}           << 1 << "click"  << "4";
    QTest::newRow("click into the empty day")   << QStringList{"", "", ""}           << 2 << "click"  << "10";
    QTest::newRow("tab into a held year")       << QStringList{"2001", "12", "25"}   << 0 << "tab"    << "1999";
    QTest::newRow("click into a held year")     << QStringList{"2001", "12", "25"}   << 0 << "click"  << "1999";
    QTest::newRow("click into a held day")      << QStringList{"2001", "12", "25"}   << 2 << "click"  << "07";
    QTest::newRow("the window's focus, month")  << QStringList{"2001", "12", "25"}   << 1 << "window" << "3";
    // clang-format on
}

// Whatever the part shows when it gains the focus (today's value after the
// fill, or what it held) is selected: the digits typed replace it.
void tst_dates::typingReplacesFocusedPart()
{
    QFETCH(QStringList, parts);
    QFETCH(int, part);
    QFETCH(QString, how);
    QFETCH(QString, typed);
    w->fill(parts[0], parts[1], parts[2]);
    rbc_efldDate *f = w->parts[part];
    // The click lands near the right edge, where it would normally put the cursor after the text.
    // The selection must survive it, or typing 1999 into a held 2001 would be refused for length.
    if (how == "click") QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(f->width() - 4, f->height() / 2));
    else f->setFocus(how == "tab" ? Qt::TabFocusReason : Qt::OtherFocusReason);
    QVERIFY(f->hasFocus());
    QVERIFY(!f->text().isEmpty());
    // Checked before typing, so a failure tells a missing selection apart from refused digits.
    QCOMPARE(f->selectedText(), f->text());
    QTest::keyClicks(f, typed);
    QCOMPARE(f->text(), typed);
    // A second click into the focused part places the cursor as usual.
    if (how == "click") {
        QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(f->width() - 4, f->height() / 2));
        QVERIFY(!f->hasSelectedText());
    }
}

void tst_dates::typingStaysWithinDigitPlaces()
{
    w->fill("2000", "1", "1");
    w->parts[0]->setFocus();
    // With everything selected, the first digit replaces "2000"; without the selection the part
    // would already be full and take none.
    w->parts[0]->selectAll();
    // The letter is dropped and the typing goes on; the 5 is then the fifth digit of a four-digit
    // part and is dropped too.
    QTest::keyClicks(w->parts[0], "12a345");
    QCOMPARE(w->parts[0]->text(), QString("1234"));
    w->parts[2]->setFocus();
    w->parts[2]->selectAll();
    // The same rule for the day: the minus sign is refused, 1 and 2 fill both places and 3 finds
    // no room.
    QTest::keyClicks(w->parts[2], "1-23");
    QCOMPARE(w->parts[2]->text(), QString("12"));
}

void tst_dates::setDateAndReset()
{
    w->parts[0]->setDate(QDate(2009, 7, 5));
    QCOMPARE(w->texts(), (QStringList{"2009", "7", "5"}));
    w->parts[0]->setDate(QDate()); // no date: nothing changes
    QCOMPARE(w->texts(), (QStringList{"2009", "7", "5"}));
    w->parts[1]->setDate(QDate(1999, 12, 31)); // from the month on
    QCOMPARE(w->texts(), (QStringList{"2009", "12", "31"}));
    w->parts[0]->reset();
    QCOMPARE(w->texts(), (QStringList{"", "", ""}));
    // Neither setDate() nor reset() counts as an edit, so a window can load or clear a date
    // without being marked changed.
    QCOMPARE(w->changes, 0);
    QVERIFY(!w->isChanged());

    // enterDate writes the same as typing: a change event for each part it changes.
    w->fill("2009", "7", "5");
    // The year is the same, so only the month, 7 to 8, and the day, 5 to 6, raise an event.
    w->parts[0]->enterDate(QDate(2009, 8, 6));
    QCOMPARE(w->texts(), (QStringList{"2009", "8", "6"}));
    QCOMPARE(w->changes, 2);
}

void tst_dates::getDate_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<int>("from"); // the part asked
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("date"); // invalid: no such date
    // Tells whether the parts hold text, not whether they name a real date: 31 April has it true
    // while the date is invalid.
    QTest::addColumn<bool>("hasDate");
    const QDate start(2021, 3, 31);
    // clang-format off
    QTest::newRow("full")                   << QStringList{"2015", "2", "28"} << 0 << start << QDate(2015, 2, 28) << true;
    QTest::newRow("leap day")               << QStringList{"2024", "2", "29"} << 0 << start << QDate(2024, 2, 29) << true;
    QTest::newRow("all empty")              << QStringList{"", "", ""}        << 0 << start << start              << false;
    QTest::newRow("year only")              << QStringList{"2010", "", ""}    << 0 << start << QDate(2010, 3, 31) << false;
    // A part with the value 0 ends the walk: the year 2010 is taken, the 5 is never read, and
    // month and day come from the start, 31 March.
    QTest::newRow("month 0 stops the walk") << QStringList{"2010", "0", "5"}  << 0 << start << QDate(2010, 3, 31) << true;
    QTest::newRow("empty month stops too")  << QStringList{"2010", "", "15"}  << 0 << start << QDate(2010, 3, 31) << false;
    // Starting at the month leaves the year part unread: 1999 is ignored and 2021 comes from the
    // start.
    QTest::newRow("from the month part")    << QStringList{"1999", "4", "30"} << 1 << start << QDate(2021, 4, 30) << true;
    QTest::newRow("from the day part")      << QStringList{"1999", "4", "9"}  << 2 << start << QDate(2021, 3, 9)  << true;
    // A typed day is not moved to the month's end, so the result is invalid. Limiting applies to a
    // day taken from the start date.
    QTest::newRow("31 April")               << QStringList{"2010", "4", "31"} << 0 << start << QDate()            << true;
    QTest::newRow("29 Feb 2023")            << QStringList{"2023", "2", "29"} << 0 << start << QDate()            << true;
    QTest::newRow("29 Feb 1900")            << QStringList{"1900", "2", "29"} << 0 << start << QDate()            << true;
    QTest::newRow("month 13")               << QStringList{"2010", "13", "1"} << 0 << start << QDate()            << true;
    // A day nobody typed stays within the month (start on the 31st, the 29th).
    QTest::newRow("April over the 31st")    << QStringList{"2010", "4", ""}   << 0 << start << QDate(2010, 4, 30) << false;
    QTest::newRow("Feb 2024 over the 31st") << QStringList{"2024", "2", ""}   << 0 << start << QDate(2024, 2, 29) << false;
    QTest::newRow("Feb 2023 over the 31st") << QStringList{"2023", "2", ""}   << 0 << start << QDate(2023, 2, 28) << false;
    QTest::newRow("month part, no day")     << QStringList{"", "6", ""}       << 1 << start << QDate(2021, 6, 30) << false;
    QTest::newRow("year only over 29 Feb")  << QStringList{"2023", "", ""}    << 0 << QDate(2024, 2, 29) << QDate(2023, 2, 28) << false;
    QTest::newRow("year only, leap")        << QStringList{"2020", "", ""}    << 0 << QDate(2024, 2, 29) << QDate(2020, 2, 29) << false;
    // The empty month ends the walk before the typed 31 is read. The day is the start's 29,
    // limited to 28 in February 2023.
    QTest::newRow("day typed, month empty") << QStringList{"2023", "", "31"}  << 0 << QDate(2024, 2, 29) << QDate(2023, 2, 28) << false;
    QTest::newRow("February, 28 typed")     << QStringList{"2010", "2", "28"} << 0 << start << QDate(2010, 2, 28) << true;
    // clang-format on
}

void tst_dates::getDate()
{
    QFETCH(QStringList, parts);
    QFETCH(int, from);
    QFETCH(QDate, start);
    QFETCH(QDate, date);
    QFETCH(bool, hasDate);
    w->fill(parts[0], parts[1], parts[2]);
    QCOMPARE(w->parts[from]->getDate(start), date);
    // These two are asked of the year part, so they cover the whole date; rows that begin at a
    // later part would need other expected values.
    if (from == 0) {
        QCOMPARE(w->parts[0]->hasDate(), hasDate);
        // Valid for each of these rows, including those where getDate() gives none, so there is a
        // date to open the picker on even when the parts name no real one.
        QCOMPARE(w->parts[0]->nearestDate(start).isValid(), true);
    }
}

void tst_dates::validateDate()
{
    // Without a starting date the walk starts from today.
    w->fill("", "", "");
    QCOMPARE(w->parts[0]->getDate(), QDate::currentDate());
    QVERIFY(w->parts[0]->validateDate());

    w->fill("2023", "2", "29");
    QVERIFY(!w->parts[0]->isValidDate());
    QVERIFY(!w->parts[0]->validateDate());
    // One box after both calls: isValidDate() answers quietly, and validateDate() is the one that
    // tells the user.
    QCOMPARE(mDialog::shownLog().size(), 1);
    QCOMPARE(mDialog::shownLog()[0].title, QString("Invalid Date"));
    QVERIFY(mDialog::shownLog()[0].text.contains("2023-02-29"));
    QVERIFY(!App()->isFatal());

    w->fill("2024", "2", "29");
    QVERIFY(w->parts[0]->validateDate());
    // The log keeps growing over the test, so an unchanged size of 1 means that the valid date
    // raised no further box.
    QCOMPARE(mDialog::shownLog().size(), 1);
}

void tst_dates::settleDate_data()
{
    const QDate today = QDate::currentDate();
    // Builds the text as the box writes it, with four digits for the year and two each for month
    // and day, so 9 February appears as 02-09.
    const auto iso = [](int y, int m, int d) {
        return QString("%1-%2-%3").arg(y, 4, 10, QChar('0')).arg(m, 2, 10, QChar('0')).arg(d, 2, 10, QChar('0'));
    };
    const int day2020 = std::min(today.day(), QDate(2020, today.month(), 1).daysInMonth());
    const QString again = " Press Save again to store the entry.";
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("shown"); // the parts afterwards
    QTest::addColumn<QString>("told");      // the one box shown; empty: none
    // Where a date was completed this is the first part that had been empty: 0 for an empty year,
    // 1 when only the year was typed. A date that does not exist leaves the focus alone.
    QTest::addColumn<int>("focus");         // the part focused then; -1: not moved
    const QString y = QString::number(today.year()), m = QString::number(today.month()),
                  d = QString::number(today.day());
    // clang-format off
    QTest::newRow("whole")            << QStringList{"2024", "2", "29"} << QStringList{"2024", "2", "29"} << "" << -1;
    QTest::newRow("empty")            << QStringList{"", "", ""}        << QStringList{y, m, d}
        << "The start date was empty: it is now today's date." + again << 0;
    QTest::newRow("year only")        << QStringList{"2020", "", ""}    << QStringList{"2020", m, QString::number(day2020)}
        << "The start date was not typed in full: it is now " + iso(2020, today.month(), day2020) + "." + again << 1;
    // The typed month and day stay; only the year is today's.
    QTest::newRow("year empty")       << QStringList{"", "2", "9"}      << QStringList{y, "2", "9"}
        << "The start date was not typed in full: it is now " + iso(today.year(), 2, 9) + "." + again << 0;
    // A part holding 0 names no date: told, never taken for an empty part.
    QTest::newRow("year 0000")        << QStringList{"0000", "5", "5"}  << QStringList{"0000", "5", "5"}
        << "There is no date 0000-05-05. Please correct it before saving." << -1;
    QTest::newRow("month 00")         << QStringList{"2020", "00", "5"} << QStringList{"2020", "00", "5"}
        << "There is no date 2020-00-05. Please correct it before saving." << -1;
    // The parts keep the "0" as typed, while the message pads it to "00".
    QTest::newRow("day 0")            << QStringList{"2020", "5", "0"}  << QStringList{"2020", "5", "0"}
        << "There is no date 2020-05-00. Please correct it before saving." << -1;
    QTest::newRow("does not exist")   << QStringList{"2023", "2", "29"} << QStringList{"2023", "2", "29"}
        << "There is no date 2023-02-29. Please correct it before saving." << -1;
    // clang-format on
}

void tst_dates::settleDate()
{
    // Nothing a Save stores is filled in unseen: a date that does not exist
    // is told, an empty or partial one is completed in its parts and told.
    QFETCH(QStringList, typed);
    QFETCH(QString, told);
    QFETCH(int, focus);
    w->fill(typed[0], typed[1], typed[2]);
    // True means that the date may be stored as it stands. Completing an empty part also gives
    // false, so the user sees the filled-in date and has to press Save again.
    QCOMPARE(w->parts[0]->settleDate("start date", "the entry"), told.isEmpty());
    QTEST(w->texts(), "shown");
    QStringList shownTexts;
    for (const mDialog::Shown &s : mDialog::shownLog()) shownTexts << s.text;
    QCOMPARE(shownTexts, told.isEmpty() ? QStringList() : QStringList{told});
    if (focus >= 0) {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->parts[focus]));
        // The completed part is selected, so that typing replaces a value the user did not want.
        QCOMPARE(w->parts[focus]->selectedText(), w->parts[focus]->text());
    } else {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->other));
    }
}

void tst_dates::calendarButton_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("answer"); // "Set" after picking the 12th, or "Cancel"
    QTest::addColumn<QDate>("opensOn");  // invalid: today
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("changes");
    // clang-format off
    QTest::newRow("picked")          << QStringList{"2015", "2", "20"} << "Set"    << QDate(2015, 2, 20) << QStringList{"2015", "2", "12"} << 1;
    // The picker writes plain numbers, so "02" becomes "2" and counts as a change of its own
    // beside the day; the row above has an unpadded month and raises one event.
    QTest::newRow("picked, typed 02")<< QStringList{"2015", "02", "20"}<< "Set"    << QDate(2015, 2, 20) << QStringList{"2015", "2", "12"} << 2;
    QTest::newRow("cancelled")       << QStringList{"2015", "2", "20"} << "Cancel" << QDate(2015, 2, 20) << QStringList{"2015", "2", "20"} << 0;
    // 31 February cannot be shown, so the picker opens on the 28th. Cancelling leaves the
    // impossible day as it was typed and does not correct it.
    QTest::newRow("no such day")     << QStringList{"2015", "2", "31"} << "Cancel" << QDate(2015, 2, 28) << QStringList{"2015", "2", "31"} << 0;
    // Opening and cancelling on an untouched date enters nothing, even though the picker showed
    // today.
    QTest::newRow("empty, on today") << QStringList{"", "", ""}        << "Cancel" << QDate()            << QStringList{"", "", ""}        << 0;
    // clang-format on
}

void tst_dates::calendarButton()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, answer);
    QFETCH(QDate, opensOn);
    QFETCH(QStringList, result);
    QFETCH(int, changes);
    if (!opensOn.isValid()) opensOn = QDate::currentDate();
    w->fill(parts[0], parts[1], parts[2]);

    QDate shownOn;
    bool modal = false;
    // The values are copied out here because the picker no longer exists once the click below
    // returns; the comparisons follow after it.
    whenPickerOpens(*w, [&](wind_dates *p) {
        shownOn = p->getDate();
        modal = p->windowModality() == Qt::WindowModal && p->parentWidget() == w.get();
        if (answer == "Set") {
            // The day is found by its caption because its index depends on the weekday the month
            // starts on. Hidden buttons are skipped, as they belong to no day of the month.
            for (int i = 0; i < 42; ++i)
                if (!p->btn_day[i]->isHidden() && p->btn_day[i]->text() == "12") p->btn_day[i]->click();
            p->btn_bar[2]->click();
        } else {
            p->btn_bar[0]->click();
        }
    });
    // Returns once the picker has been answered, so the checks below need no waiting.
    w->btn->click();
    QCOMPARE(shownOn, opensOn);
    QVERIFY(modal);
    QVERIFY(!w->findChild<wind_dates *>()); // released with the click
    QCOMPARE(w->texts(), result);
    // A picked date is entered as typing: the window learns of the change.
    QCOMPARE(w->changes, changes);
    QCOMPARE(w->isChanged(), changes > 0);
}

void tst_dates::pickerOpensBesideItsButton_data()
{
    QTest::addColumn<QString>("where"); // where on the screen the window with the button stands
    QTest::newRow("room below") << "top left";
    QTest::newRow("at the screen's bottom") << "bottom";
    QTest::newRow("at the screen's right") << "right";
}

// The picker opens against its "..." button, never away from its window.
void tst_dates::pickerOpensBesideItsButton()
{
    QFETCH(QString, where);
    const QRect room = w->screen()->availableGeometry();
    // The frame's size is used and not the widget's, because the title bar and borders count when
    // the window is placed against the edge of the screen.
    const QSize size = w->frameGeometry().size();
    if (where == "top left") w->move(room.topLeft() + QPoint(40, 30));
    if (where == "bottom") w->move(room.left() + 40, room.bottom() - size.height() - 5);
    // A QRect's right edge is its last pixel, hence the + 1: with an edge at 1919 and a width of
    // 400 the window starts at 1520 and ends exactly at 1919.
    if (where == "right") w->move(room.right() - size.width() + 1, room.top() + 30);
    QTRY_COMPARE(w->frameGeometry().size(), size);
    QRect placed;
    whenPickerOpens(*w, [&](wind_dates *p) {
        // The frame is measured while the picker is open and before Cancel closes it, as its
        // position cannot be asked afterwards.
        placed = p->frameGeometry();
        p->btn_bar[0]->click();
    });
    w->btn->click();
    // Put into screen coordinates, since the picker's frame is measured on the screen while the
    // button's own position is relative to its parent.
    const QRect button(w->btn->mapToGlobal(QPoint(0, 0)), w->btn->size());
    QVERIFY2(room.contains(placed), qPrintable(QString("%1,%2").arg(placed.x()).arg(placed.y())));
    // Right under the button, or right over it where the screen ends.
    if (where == "bottom") QCOMPARE(placed.bottom(), button.top() - 1);
    else QCOMPARE(placed.top(), button.bottom() + 1);
    // The two overlap across, which also holds at the right edge, where the picker has to shift
    // left to stay on the screen. Elsewhere the left edges must match exactly.
    QVERIFY(placed.left() <= button.right() && placed.right() >= button.left());
    if (where != "right") QCOMPARE(placed.left(), button.left());
}

HALVORN_TEST_MAIN(tst_dates)
#include "tst_dates.moc"
