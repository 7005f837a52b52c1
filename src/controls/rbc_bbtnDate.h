#pragma once
// The calendar button beside a three-part date: opens the date picker on the
// typed date and enters the date picked there into the parts, as typing
// would (the window marks itself changed). Cancel changes nothing. It stays
// out of the Tab order: Alt+Down in a part of its date presses it.
#include "core/Hook.h"

#include <QToolButton>

class rbc_efldDate;

class rbc_bbtnDate : public QToolButton {
    Q_OBJECT
public:
    explicit rbc_bbtnDate(QWidget *parent = nullptr);

    // fieldYear: the year part of the date beside the button.
    Hook<rbc_efldDate *()> on_fieldYear;

    virtual void Event_Action();

    // The year part of the date beside the button (fieldYear).
    rbc_efldDate *year() { return fieldYear(); }
    // The calendar button of the date that `part` belongs to, in its window;
    // none when no button answers for it.
    static rbc_bbtnDate *beside(rbc_efldDate *part);

protected:
    // Events.
    virtual rbc_efldDate *fieldYear() { return on_fieldYear(); }
};
