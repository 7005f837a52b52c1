#pragma once
// "Pick a Date": the small modal window in which the user picks a date on a
// calendar. One year at a time (arrows, not below 1900 nor above 9999), the
// twelve months as buttons, and the days of the held month in weeks from
// Sunday to Saturday. "Today" shows the current date, "Cancel" drops the held
// date, "Set" and File "Close Window" close with it.
//
// The opener: create it with its window as parent, setDate, placeBeside(the
// button), exec(), then getDate (invalid after Cancel).
// A day the newly chosen month or year does not have is brought back to the
// month's last day.
#include "rbc_windEdit.h"

#include <QDate>
#include <QList>

class QLabel;
class QPushButton;
class QToolButton;

class wind_dates : public rbc_windEdit {
    Q_OBJECT
public:
    explicit wind_dates(QWidget *parent = nullptr);

    static constexpr int minYear = 1900;
    static constexpr int maxYear = 9999;

    // The control arrays' actions, by the clicked member's index.
    virtual void btn_year_Action(int index); // 1 "<", 0 ">"
    virtual void btn_mnth_Action(int index); // 0 January .. 11 December
    virtual void btn_day_Action(int index);  // 0 .. 41
    virtual void btn_bar_Action(int index);  // 2 "Set", 0 "Cancel", 1 "Today"

    // The held date; invalid before setDate and after Cancel.
    virtual QDate getDate() const { return pClk; }
    // Holds and shows the date; an invalid date holds the current date.
    virtual void setDate(const QDate &date = QDate());

    // Moves the window just under `anchor` (its opener's button), or just
    // above it where the screen ends, kept on the anchor's screen.
    void placeBeside(const QWidget &anchor);

    // Days in the month by the Gregorian rule (year 0 counts as a leap year).
    static int monthLength(int year, int month);
    // Zeller's congruence: 0 Saturday, 1 Sunday, 2 Monday .. 6 Friday.
    static int dayOfWeek(int year, int month, int day);

    // The controls, named as their objectName.
    QToolButton *btn_year[2] = {}; // 0 ">", 1 "<"
    QLabel *fld_year = nullptr;
    QToolButton *btn_mnth[12] = {};
    QToolButton *btn_day[42] = {};
    QLabel *lbl_day[7] = {};      // Sunday .. Saturday
    QPushButton *btn_bar[3] = {}; // 0 "Cancel", 1 "Today", 2 "Set"

private:
    void date_load(const QDate &date);
    void date_prep(int year, int month);
    void date_daySet(int day);
    // The held date with a new year or month, the day kept within the month.
    void date_hold(int year, int month, int day);

    QDate pClk;
};
