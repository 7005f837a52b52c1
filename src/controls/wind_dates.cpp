/*
 * Builds a one-month calendar window and keeps the picked date in pClk. setDate and the year and
 * month buttons all end in date_load, which writes the year, checks the month, lays out the days
 * with date_prep and then checks the day with date_daySet; a click on a day only moves the check
 * and pClk. Cancel empties pClk before closing, while Set closes with the date held. The layout
 * rests on monthLength and dayOfWeek, which are plain arithmetic.
 */
#include "wind_dates.h"

#include "controls/windowShell.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QFont sized(int points, bool bold = false)
{
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

QToolButton *bevel(QWidget *parent, const QString &name, const QString &caption, QSize size, bool twoState)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setFont(sized(10));
    b->setFixedSize(size);
    b->setCheckable(twoState);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

wind_dates::wind_dates(QWidget *parent) : rbc_windEdit(parent, windowShell::kFixedFrame, mbar_main::Bar::KeysOnly)
{
    setObjectName(QStringLiteral("wind_dates"));
    setWindowTitle(QStringLiteral("Pick a Date"));
    setFixedSize(240, 312);

    auto *body = new QWidget(this);
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(6);

    // The year row: "<", the year, ">".
    btn_year[0] = bevel(body, QStringLiteral("btn_year_0"), QStringLiteral(">"), QSize(24, 20), false);
    // Index 0 steps forward and 1 back, as btn_year_Action reads them, though the row shows them
    // the other way round.
    btn_year[1] = bevel(body, QStringLiteral("btn_year_1"), QStringLiteral("<"), QSize(24, 20), false);
    fld_year = new QLabel(QStringLiteral("0000"), body);
    fld_year->setObjectName(QStringLiteral("fld_year"));
    fld_year->setFont(sized(11, true));
    fld_year->setAlignment(Qt::AlignCenter);
    fld_year->setFixedWidth(50);
    auto *yearRow = new QHBoxLayout;
    yearRow->addStretch();
    yearRow->addWidget(btn_year[1]);
    yearRow->addWidget(fld_year);
    yearRow->addWidget(btn_year[0]);
    yearRow->addStretch();
    lay->addLayout(yearRow);

    // Two rows of six months.
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    auto *monthGrid = new QGridLayout;
    monthGrid->setSpacing(2);
    for (int i = 0; i < 12; ++i) {
        QToolButton *b =
            bevel(body, QStringLiteral("btn_mnth_%1").arg(i), QString::fromLatin1(months[i]), QSize(30, 20), true);
        btn_mnth[i] = b;
        monthGrid->addWidget(b, i / 6, i % 6);
    }
    lay->addLayout(monthGrid);

    // The weekday header and the six weeks of days, Sunday first. A label's
    // index is its weekday's number in dayOfWeek (0 Saturday .. 6 Friday).
    auto *dayGrid = new QGridLayout;
    dayGrid->setSpacing(2);
    static const char *const names[] = {"Su", "M", "Tu", "W", "Th", "F", "Sa"};
    for (int col = 0; col < 7; ++col) {
        // Sunday in column 0 gets index 1, Friday in column 5 gets 6 and Saturday in column 6 gets
        // 0.
        const int index = (col + 1) % 7;
        auto *l = new QLabel(QString::fromLatin1(names[col]), body);
        l->setObjectName(QStringLiteral("lbl_day_%1").arg(index));
        l->setFont(sized(11, true));
        l->setAlignment(Qt::AlignCenter);
        QPalette pal = l->palette();
        const QColor ink = col == 0   ? QColor(0xCC, 0x00, 0x00)
                           : col == 6 ? QColor(0x33, 0x99, 0x33)
                                      : QColor(Qt::black);
        // The disabled group needs the colour as well: the Sunday label is disabled below and
        // would otherwise be drawn in the palette's disabled colour.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(group, QPalette::WindowText, ink);
        l->setPalette(pal);
        if (col == 0) l->setEnabled(false);
        lbl_day[index] = l;
        dayGrid->addWidget(l, 0, col);
    }
    // Six weeks are enough for the widest case: 6 blank cells before a 31-day month use 37 of the
    // 42.
    for (int i = 0; i < 42; ++i) {
        QToolButton *b = bevel(body, QStringLiteral("btn_day_%1").arg(i), QStringLiteral("00"), QSize(20, 20), true);
        btn_day[i] = b;
        dayGrid->addWidget(b, 1 + i / 7, i % 7);
    }
    auto *dayRow = new QHBoxLayout;
    dayRow->addStretch();
    dayRow->addLayout(dayGrid);
    dayRow->addStretch();
    lay->addLayout(dayRow);
    lay->addStretch();

    auto *sep = new QFrame(body);
    sep->setObjectName(QStringLiteral("sep_dates"));
    sep->setFrameShape(QFrame::HLine);
    sep->setFrameShadow(QFrame::Sunken);
    lay->addWidget(sep);

    // The bar: "Today" at the left, "Cancel" and "Set" at the right.
    static const char *const captions[] = {"Cancel", "Today", "Set"};
    // btn_bar_Action switches on these indexes, so the order of the captions must stay; the place
    // on the bar comes from the layout below.
    for (int i = 0; i < 3; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(captions[i]), body);
        b->setObjectName(QStringLiteral("btn_bar_%1").arg(i));
        b->setFont(sized(11));
        b->setAutoDefault(false);
        b->setDefault(false);
        btn_bar[i] = b;
    }
    auto *bar = new QHBoxLayout;
    bar->addWidget(btn_bar[1]);
    bar->addStretch();
    bar->addWidget(btn_bar[0]);
    bar->addWidget(btn_bar[2]);
    lay->addLayout(bar);
    setCentralWidget(body);

    // The cancel key presses "Cancel". The calendar is for the mouse (a date
    // is typed in its parts): Tab goes along the bar, from "Cancel".
    windowShell::cancelKey(this, btn_bar[0]);
    windowShell::tabOrder({btn_bar[1], btn_bar[0], btn_bar[2]});
    btn_bar[0]->setFocus();

    for (int i = 0; i < 2; ++i) connect(btn_year[i], &QToolButton::clicked, this, [this, i] { btn_year_Action(i); });
    for (int i = 0; i < 12; ++i) connect(btn_mnth[i], &QToolButton::clicked, this, [this, i] { btn_mnth_Action(i); });
    for (int i = 0; i < 42; ++i) connect(btn_day[i], &QToolButton::clicked, this, [this, i] { btn_day_Action(i); });
    for (int i = 0; i < 3; ++i) connect(btn_bar[i], &QPushButton::clicked, this, [this, i] { btn_bar_Action(i); });
}

int wind_dates::monthLength(int year, int month)
{
    // Century years must divide by 400: 2000 has a 29 February, 1900 has not.
    const bool leap = year % 100 == 0 ? year % 400 == 0 : year % 4 == 0;
    if (month == 2 && leap) return 29;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 ? lengths[month - 1] : 30;
}

int wind_dates::dayOfWeek(int year, int month, int day)
{
    int m = month, y = year;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year. For 1 January 2024, m is 13, k is 23 and j is 20: 1 + 23 + 5
    // + 5 + 100 + 36 = 170, and 170 % 7 = 2, a Monday.
    if (month <= 2) {
        m = month + 12;
        y = year - 1;
    }
    const int k = y % 100;
    const int j = y / 100;
    return (day + k + k / 4 + j / 4 + 5 * j + (26 * (m + 1)) / 10) % 7;
}

void wind_dates::placeBeside(const QWidget &anchor)
{
    // The frame this window will get is not known before it is shown: take
    // that of the anchor's window, which has the same kind of frame.
    const QWidget *opener = anchor.window();
    const QMargins frame(opener->geometry().left() - opener->frameGeometry().left(),
                         opener->geometry().top() - opener->frameGeometry().top(),
                         opener->frameGeometry().right() - opener->geometry().right(),
                         opener->frameGeometry().bottom() - opener->geometry().bottom());
    // move() places the corner of the frame, so the rectangle includes the frame.
    QRect r(anchor.mapToGlobal(QPoint(0, anchor.height())), size().grownBy(frame));
    if (const QScreen *screen = anchor.screen()) {
        const QRect room = screen->availableGeometry();
        // No room below: the frame's bottom goes one pixel above the anchor's top.
        if (r.bottom() > room.bottom()) r.moveBottom(anchor.mapToGlobal(QPoint(0, 0)).y() - 1);
        // right() is the last pixel inside, hence the + 1: in a room from 0 to 1919 a frame 240
        // wide starts at 1680 at most. The max keeps the clamp bounds in order when the frame is
        // wider than the room; the left edge then wins.
        r.moveLeft(std::clamp(r.left(), room.left(), std::max(room.left(), room.right() - r.width() + 1)));
        r.moveTop(std::clamp(r.top(), room.top(), std::max(room.top(), room.bottom() - r.height() + 1)));
    }
    move(r.topLeft());
}

void wind_dates::setDate(const QDate &date)
{
    pClk = date.isValid() ? date : QDate::currentDate();
    date_load(pClk);
}

void wind_dates::date_load(const QDate &date)
{
    if (!date.isValid()) return;
    fld_year->setText(QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')));
    for (int i = 0; i < 12; ++i) btn_mnth[i]->setChecked(i == date.month() - 1);
    // Must come before date_daySet, which reads the texts and the hidden state set here.
    date_prep(date.year(), date.month());
    date_daySet(date.day());
}

void wind_dates::date_prep(int year, int month)
{
    // Turns dayOfWeek's count from Saturday into one from Sunday: a month starting on Monday, 2,
    // gets (2 + 6) % 7 = 1 blank cell.
    const int lead = (dayOfWeek(year, month, 1) + 6) % 7;
    const int length = monthLength(year, month);
    for (int i = 0; i < 42; ++i) btn_day[i]->setHidden(i < lead || i >= lead + length);
    for (int d = 1; d <= length; ++d) btn_day[lead + d - 1]->setText(QString::number(d));
}

void wind_dates::date_daySet(int day)
{
    // isHidden asks for the button's own state; isVisible would be false for all of them until the
    // window is shown.
    for (QToolButton *b : btn_day)
        if (!b->isHidden()) b->setChecked(b->text().toInt() == day);
}

void wind_dates::date_hold(int year, int month, int day)
{
    // 31 January moved to February 2023 becomes the 28th, and the shorter day is what is kept:
    // moving on to March leaves it at 28.
    pClk = QDate(year, month, std::min(day, monthLength(year, month)));
    date_load(pClk);
}

void wind_dates::btn_year_Action(int index)
{
    if (!pClk.isValid()) return;
    const int shown = fld_year->text().toInt();
    // A year already past the last one the date parts hold stays where it is.
    const int year = index == 1 ? std::max(minYear, shown - 1) : std::max(shown, std::min(maxYear, shown + 1));
    date_hold(year, pClk.month(), pClk.day());
}

void wind_dates::btn_mnth_Action(int index)
{
    if (!pClk.isValid()) {
        // The click has already toggled this button; without a held date it goes back to
        // unchecked.
        btn_mnth[index]->setChecked(false);
        return;
    }
    date_hold(pClk.year(), index + 1, pClk.day());
}

void wind_dates::btn_day_Action(int index)
{
    // Also puts the check back when the chosen day is clicked again, since a click on a checkable
    // button toggles it.
    for (int i = 0; i < 42; ++i) btn_day[i]->setChecked(i == index);
    if (pClk.isValid()) pClk = QDate(pClk.year(), pClk.month(), btn_day[index]->text().toInt());
}

void wind_dates::btn_bar_Action(int index)
{
    switch (index) {
    case 2: close(); break;
    case 0:
        pClk = QDate();
        close();
        break;
    case 1: setDate(); break;
    default: break;
    }
}
