/*
 * Steps one part of a date by one, up or down. A click reaches date_step through Event_Up or
 * Event_Down, date_step finds the part with the keyboard focus, and date_update bounds the new
 * value and writes it. Without a focused part a click does nothing.
 */
#include "rbc_updnDate.h"

#include "rbc_efldDate.h"
#include "wind_dates.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

rbc_updnDate::rbc_updnDate(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_up, m_down}) {
        // date_step goes by the focus, so a button that took it on a click would leave no part to
        // step.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 11);
        lay->addWidget(b);
    }
    setFocusPolicy(Qt::NoFocus);
    connect(m_up, &QToolButton::clicked, this, [this] { Event_Up(); });
    connect(m_down, &QToolButton::clicked, this, [this] { Event_Down(); });
    Event_Open();
}

void rbc_updnDate::Event_Open() { setVisible(true); }
void rbc_updnDate::Event_Down() { date_step(-1); }
void rbc_updnDate::Event_Up() { date_step(+1); }

void rbc_updnDate::date_step(int step)
{
    for (int i = 0; i < 3; ++i) {
        rbc_efldDate *part = fieldDate(i);
        if (part && part->hasFocus()) {
            date_update(step, part);
            return;
        }
    }
}

void rbc_updnDate::date_update(int step, rbc_efldDate *part)
{
    if (step == 0) return;
    int v = std::max(1, part->value() + step);
    // The upper bound applies to steps up only: from day 31 in a 30-day month, up is cut to 30 and
    // down simply subtracts to 30.
    if (step > 0) {
        switch (part->index()) {
        case rbc_efldDate::Year: v = std::min(v, maxYear); break;
        case rbc_efldDate::Month: v = std::min(v, 12); break;
        default: {
            const rbc_efldDate *month = fieldDate(rbc_efldDate::Month);
            const rbc_efldDate *year = fieldDate(rbc_efldDate::Year);
            // An empty or impossible month allows 30 days.
            const int m = month ? month->value() : 0;
            // Without a year part the year is 0, which monthLength counts as a leap year, so
            // February allows 29 days.
            const int days = m >= 1 && m <= 12 ? wind_dates::monthLength(year ? year->value() : 0, m) : 30;
            v = std::min(v, days);
        }
        }
    }
    part->typeValue(v);
}

rbc_updnDate *rbc_updnDate::beside(const rbc_efldDate *part)
{
    if (!part) return nullptr;
    // Arrows are matched by the parts they answer with, not by their place in the widget tree.
    for (rbc_updnDate *arrows : part->window()->findChildren<rbc_updnDate *>())
        for (int i = 0; i < 3; ++i)
            if (arrows->fieldDate(i) == part) return arrows;
    return nullptr;
}
