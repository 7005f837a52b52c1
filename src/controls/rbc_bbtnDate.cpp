/*
 * A click runs a modal picker that starts at the year part's nearest date, and a valid result is
 * entered through that same part.
 */
#include "rbc_bbtnDate.h"

#include "rbc_efldDate.h"
#include "wind_dates.h"

rbc_bbtnDate::rbc_bbtnDate(QWidget *parent) : QToolButton(parent)
{
    connect(this, &QToolButton::clicked, this, [this] { Event_Action(); });
}

void rbc_bbtnDate::Event_Action()
{
    rbc_efldDate *year = fieldYear();
    if (!year) return;
    wind_dates picker(window());
    picker.setDate(year->nearestDate());
    picker.placeBeside(*this);
    picker.exec();
    const QDate picked = picker.getDate();
    if (picked.isValid()) year->enterDate(picked);
}

rbc_bbtnDate *rbc_bbtnDate::beside(rbc_efldDate *part)
{
    if (!part) return nullptr;
    // Buttons are searched across the whole window, and each is matched by the date its year part
    // belongs to.
    for (rbc_bbtnDate *button : part->window()->findChildren<rbc_bbtnDate *>())
        if (part->sameDate(button->fieldYear())) return button;
    return nullptr;
}
