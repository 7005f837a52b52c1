#pragma once
// The up/down arrows beside a three-part date: step the part of their date
// that has the keyboard focus. They never take the focus themselves, so a
// click leaves it on the part; Up and Down in a part step it the same way.
//
// Bounds: year 1 to 9999 (the part holds four digits), month 1 to 12, day 1
// to the length of the month the month part holds (Gregorian leap years). A
// step is written as typing: the part raises coreChanged.
#include "core/Hook.h"

#include <QWidget>

class QToolButton;
class rbc_efldDate;

class rbc_updnDate : public QWidget {
    Q_OBJECT
public:
    explicit rbc_updnDate(QWidget *parent = nullptr);

    // fieldDate(part): the part of that index (0 year, 1 month, 2 day) of the
    // date beside the arrows.
    Hook<rbc_efldDate *(int)> on_fieldDate;

    virtual void Event_Down();
    virtual void Event_Up();
    // The opening: the arrows make themselves visible.
    virtual void Event_Open();

    // The part of that index of the date beside the arrows (fieldDate).
    rbc_efldDate *part(int index) { return fieldDate(index); }
    // The arrows of the date that `part` belongs to, in its window; none
    // when no arrows answer for it.
    static rbc_updnDate *beside(const rbc_efldDate *part);

    QToolButton *upArrow() const { return m_up; }
    QToolButton *downArrow() const { return m_down; }

    static constexpr int maxYear = 9999;

protected:
    // Events.
    virtual rbc_efldDate *fieldDate(int part) { return on_fieldDate(part); }

private:
    void date_step(int step);
    void date_update(int step, rbc_efldDate *part);

    QToolButton *m_up;
    QToolButton *m_down;
};
