#pragma once
// One part of a three-part date entry: the year (index 0), month (1) or day
// (2) field of a date. The window holds the three as a control array and
// answers fieldNext with the part after the asking one (none for the day);
// called on the year part, setDate, getDate, reset and hasDate act on the
// whole date.
//
// An empty part shows today's value of its component when it gains the focus;
// then its whole text is selected (on Tab and on a click alike), so the digits
// typed next replace it, and so does any paste (the middle button's too). While no part of the date is typed or stepped, such a
// value is only shown: it marks nothing changed, every read of the date takes
// the part as empty, and it goes back to empty when the focus leaves the date.
// Once a part is typed or stepped, the shown values stay; a part of a date
// already typed in part fills as typing does (coreChanged). Either way such a
// part holds today's value that nobody typed: saving tells it (settleDate)
// before anything is stored.
// Keys: Up and Down step the focused part as the arrows do, Alt+Down opens the
// calendar (the arrows and the button stay out of the Tab order).
// Dates are built from all their parts at once, so a typed date that does not
// exist (31 April) comes back invalid: windows check it with validateDate
// before they save. A day taken from the starting date (no day typed) is
// brought back to the month's last day instead.
//
// A date is typed in three `rbc_efldDate` parts, a control array `fld_x_0` (year), `_1` (month), `_2` (day), made
// with their index: `new rbc_efldDate(i, body)`. Beside them stand the arrows `rbc_updnDate` (disabled, no focus,
// help tag "Adjust the current date") and the calendar button `rbc_bbtnDate` ("...", no focus, help tag "Select a
// new calendar date"). The window answers `on_fieldNext(index)` with the part after `index` (null for the day),
// `on_fieldLock(index, focused)` by enabling the arrows while focused, `on_fieldDate(part)` with that part and
// `on_fieldYear()` with the year part.
//
// Call the whole date's operations on the year part: `setDate(QDate)` and `reset()` fill and clear it without
// `coreChanged`; `getDate()` gives the typed date over today (an empty part and those after it keep today's values);
// `hasDate()` is true when all three parts hold text.
//
// An arrow step (or Up/Down in a part) and a date picked in the calendar (Alt+Down in a part) are typing: they raise
// `coreChanged`. A part that fills as it gains the focus is typing only in a date already typed in part; in an
// untouched date it only shows today's value until a part is typed or stepped, and empties again when the focus
// leaves the date.
//
// `getDate()` builds the date from all its parts at once and answers an invalid `QDate` for a date that does not
// exist (31 April, 29 February 2023, month 13). Before saving, call `settleDate(name, record)` on the year part
// ("start date", "the entry") and stop when it answers false: its empty parts have been filled with today's year,
// month or day as typing would (typed parts stay); a date that does not exist, a part holding 0 (year 0000) included,
// has been told (`validateDate()`); an empty or partial one, or one whose parts were completed from today as the focus
// passed (a part shown or filled on focus that nobody typed, stepped or picked), has been told as completed ("The start date was empty: it
// is now today's date. Press Save again to store the entry."), its first written part focused and selected, so that
// nothing is stored that the person did not see; the next Save stores it. Store `getDate()` as an ISO text
// (`toString(Qt::ISODate)`). A date that may be none (the birth date) checks `isEmptyDate()` first.
#include "rbc_efldCore.h"

#include <QDate>

class rbc_efldDate : public rbc_efldCore {
    Q_OBJECT
public:
    enum Part { Year = 0, Month = 1, Day = 2 };

    explicit rbc_efldDate(int index, QWidget *parent = nullptr);

    // fieldNext(index): the next part of the same date; fieldLock(index,
    // focused): the part gained (true) or lost (false) the focus.
    Hook<rbc_efldDate *(int)> on_fieldNext;
    Hook<void(int, bool)> on_fieldLock;

    int index() const { return m_index; }
    // The number the part holds; 0 when it is empty or holds no number.
    int value() const;

    // The opening: at most 4 digits for the year, 2 for month and day.
    virtual void Event_Open();

    // Shows the date in this part and the parts after it without coreChanged;
    // an invalid date changes nothing.
    virtual void setDate(const QDate &date);
    // The same written as typing: each part whose text changes raises
    // coreChanged, so the window marks itself changed.
    virtual void enterDate(const QDate &date);
    // The date the parts give, from this part on, over `start` (today when
    // invalid): from this part on, each part up to the first empty one
    // replaces its component; a day not taken from the parts is kept within
    // the month. Invalid when the typed date does not exist.
    virtual QDate getDate(const QDate &start = QDate());
    // The same with a day past the end of its month brought back to the
    // month's last day: the date a calendar opens on.
    virtual QDate nearestDate(const QDate &start = QDate());
    // Writes today's year, month or day into each part that is empty, as
    // typing would, so that a date nobody typed whole is shown before
    // anything stores it; the typed parts stay. Answers the first part
    // written, or none when no part was empty.
    virtual rbc_efldDate *completeDate();
    // For saving a date nobody may fill in unseen: true when the parts give a
    // whole date that exists. The empty parts are completed (completeDate);
    // then a date that does not exist is told (validateDate), and one that
    // was empty or partial is told as completed, naming the date (`name`,
    // "start date") and what the next Save stores (`record`, "the entry");
    // the first written part then takes the focus with its text selected.
    // Either way the answer is false and nothing is to be stored: the next
    // Save stores what the parts now show.
    virtual bool settleDate(const QString &name, const QString &record);
    // True when this part and every part after it are empty.
    virtual bool isEmptyDate();
    // True when this part and every part after it hold a positive number and
    // the date they give exists: settleDate has nothing to tell or show.
    virtual bool isWholeDate();
    // True when this part and every part after it hold text.
    virtual bool hasDate();
    // True while this part has the keyboard focus.
    virtual bool hasFocus() const { return pFoc; }
    // Empties this part and the parts after it without coreChanged.
    void reset() override;
    void setString(const QString &text) override;
    // Writes `v` as plain digits as typing would (an arrow step, a picked
    // date): coreChanged follows, also when the part only showed `v`.
    virtual void typeValue(int v);
    // True when `other` is a part of the same date as this one.
    bool sameDate(const rbc_efldDate *other);
    // True while the part shows today's value that nobody typed.
    bool showsUntyped() const { return m_shown; }

    // True when the date that saving takes exists: each part that holds text
    // gives its number (0 included), each empty one today's (see settleDate).
    virtual bool isValidDate();
    // For saving: true when that date exists; otherwise tells the user through
    // an alert ("Invalid Date") that there is no such date and answers false.
    virtual bool validateDate();

protected:
    // Events.
    virtual rbc_efldDate *fieldNext() { return on_fieldNext(m_index); }
    virtual void fieldLock(bool focused) { on_fieldLock(m_index, focused); }

    void Event_TextChange() override;
    // A paste is typing: the digits a part showed untyped become typed.
    bool pasteText(const QString &text, bool undo) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The components the parts give over those of `start` (today when
    // invalid), from this part on.
    void date_parts(const QDate &start, int &y, int &m, int &d);
    // The date saving takes, from this part on: each part that holds text
    // gives its number (0 included), each empty one today's component; a day
    // nobody typed is kept within the month.
    void date_typed(int &y, int &m, int &d);
    // True when the walk reached the day part and took the day from it.
    bool date_walk(int &y, int &m, int &d);
    // The part's text as the date reads it: empty while it only shows an
    // untyped value.
    QString date_text() const { return m_shown ? QString() : text(); }
    int date_value() const { return date_text().toInt(); }
    // The date's three parts, year first, found through the arrows or the
    // calendar button beside them (this part and those after it without).
    QList<rbc_efldDate *> date_all();
    // After a part is typed: the values the others show stay.
    void date_keep();
    // The part's text, unchanged, is typed now: the window hears of it.
    void date_take();
    // The focus left the date: shown values nobody typed go.
    void date_leave();

    // The first part, from this one on, completed from today and not typed
    // since: none when every part was typed, stepped, picked or stored.
    rbc_efldDate *date_filled();

    bool m_shown = false; // shows today's value, filled on focus, not typed
    bool m_filled = false; // completed from today in a date typed in part, not told yet

    bool pFoc = false;
    bool m_selectOnPress = false; // the focus came with a press not yet handled
    int m_index;
};
