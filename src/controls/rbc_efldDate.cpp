#include "rbc_efldDate.h"

#include "rbc_bbtnDate.h"
#include "rbc_updnDate.h"
#include "wind_dates.h"

#include "core/mDialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

namespace {
int component(const QDate &date, int part)
{
    switch (part) {
    case rbc_efldDate::Year: return date.year();
    case rbc_efldDate::Month: return date.month();
    default: return date.day();
    }
}
} // namespace

rbc_efldDate::rbc_efldDate(int index, QWidget *parent) : rbc_efldCore(parent), m_index(index) { Event_Open(); }

void rbc_efldDate::Event_Open()
{
    const int places = m_index == Year ? 4 : 2;
    setMaxLength(places);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(places)), this));
}

int rbc_efldDate::value() const { return text().toInt(); }

void rbc_efldDate::typeValue(int v)
{
    const QString digits = QString::number(v);
    // The same digits the part showed untyped change no text: they become
    // typed all the same, and the window hears of it.
    const bool same = m_shown && text() == digits;
    m_filled = false;
    setText(digits);
    if (same) date_take();
}

void rbc_efldDate::date_take()
{
    m_shown = false;
    m_filled = false;
    date_keep();
    coreChanged();
}

bool rbc_efldDate::pasteText(const QString &text, bool undo)
{
    const QString before = this->text();
    if (!rbc_efldCore::pasteText(text, undo)) return false;
    // The same digits the part showed change no text.
    if ((m_shown || m_filled) && this->text() == before) date_take();
    return true;
}

void rbc_efldDate::setString(const QString &text)
{
    m_shown = false;
    m_filled = false;
    rbc_efldCore::setString(text);
}

void rbc_efldDate::Event_TextChange()
{
    if (!isLocked()) {
        m_shown = false;
        m_filled = false;
        date_keep();
    }
    rbc_efldCore::Event_TextChange();
}

QList<rbc_efldDate *> rbc_efldDate::date_all()
{
    rbc_efldDate *year = nullptr;
    if (rbc_updnDate *arrows = rbc_updnDate::beside(this)) year = arrows->part(Year);
    if (!year)
        if (rbc_bbtnDate *button = rbc_bbtnDate::beside(this)) year = button->year();
    QList<rbc_efldDate *> out;
    for (rbc_efldDate *p = year ? year : this; p && out.size() < 3; p = p->m_index == Day ? nullptr : p->fieldNext())
        out << p;
    if (!out.contains(this)) out = {this};
    return out;
}

bool rbc_efldDate::sameDate(const rbc_efldDate *other)
{
    auto reaches = [](rbc_efldDate *from, const rbc_efldDate *to) {
        for (int i = 0; from && i < 3; ++i, from = from->m_index == Day ? nullptr : from->fieldNext())
            if (from == to) return true;
        return false;
    };
    return other && (reaches(this, other) || reaches(const_cast<rbc_efldDate *>(other), this));
}

void rbc_efldDate::date_keep()
{
    // Kept as completed from today, not as typed: saving tells them.
    for (rbc_efldDate *p : date_all())
        if (p->m_shown) {
            p->m_shown = false;
            p->m_filled = true;
        }
}

void rbc_efldDate::date_leave()
{
    for (rbc_efldDate *p : date_all())
        if (p->m_shown) p->setString(QString());
}

void rbc_efldDate::focusInEvent(QFocusEvent *event)
{
    rbc_efldCore::focusInEvent(event);
    if (text().isEmpty()) {
        const int today = component(QDate::currentDate(), m_index);
        bool typed = false;
        for (rbc_efldDate *p : date_all()) typed = typed || !p->date_text().isEmpty();
        // A date typed in part is completed as typing would; an untouched
        // one only shows today's value until a part is typed or stepped.
        if (typed) {
            typeValue(today);
            m_filled = true;
        } else {
            setString(QString::number(today));
            m_shown = true;
        }
    }
    // The part's whole text is selected, so that typing replaces it. A click
    // places the cursor after the focus arrives: its press selects again.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) selectAll();
    m_selectOnPress = reason == Qt::MouseFocusReason;
    fieldLock(true);
    pFoc = true;
}

void rbc_efldDate::mousePressEvent(QMouseEvent *event)
{
    // The middle button's paste replaces a value the part only shows, as
    // typing and Ctrl+V do: the press leaves it selected.
    if (event->button() == Qt::MiddleButton && (m_shown || m_filled)) {
        selectAll();
        m_selectOnPress = false;
        event->accept();
        return;
    }
    rbc_efldCore::mousePressEvent(event);
    if (m_selectOnPress) selectAll();
    m_selectOnPress = false;
}

void rbc_efldDate::focusOutEvent(QFocusEvent *event)
{
    rbc_efldCore::focusOutEvent(event);
    m_selectOnPress = false;
    fieldLock(false);
    pFoc = false;
    // Another window in front (the calendar, a message) or a pop-up menu
    // leaves the focus in the date; so does a move to another of its parts.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    if (sameDate(qobject_cast<rbc_efldDate *>(QApplication::focusWidget()))) return;
    date_leave();
}

void rbc_efldDate::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Down && mods == Qt::AltModifier) {
        // As a combo box opens its list: the calendar of this date.
        if (rbc_bbtnDate *button = rbc_bbtnDate::beside(this)) button->click();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
        rbc_updnDate *arrows = rbc_updnDate::beside(this);
        if (arrows && arrows->isEnabled()) key == Qt::Key_Up ? arrows->Event_Up() : arrows->Event_Down();
        return;
    }
    rbc_efldCore::keyPressEvent(event);
}

void rbc_efldDate::setDate(const QDate &date)
{
    if (!date.isValid()) return;
    setString(QString::number(component(date, m_index)));
    if (m_index == Day) return;
    if (rbc_efldDate *next = fieldNext()) next->setDate(date);
}

void rbc_efldDate::enterDate(const QDate &date)
{
    if (!date.isValid()) return;
    typeValue(component(date, m_index));
    if (m_index == Day) return;
    if (rbc_efldDate *next = fieldNext()) next->enterDate(date);
}

bool rbc_efldDate::date_walk(int &y, int &m, int &d)
{
    const int v = date_value();
    if (v <= 0) return false;
    switch (m_index) {
    case Year: y = v; break;
    case Month: m = v; break;
    default: d = v; return true;
    }
    rbc_efldDate *next = fieldNext();
    return next && next->date_walk(y, m, d);
}

void rbc_efldDate::date_parts(const QDate &start, int &y, int &m, int &d)
{
    const QDate from = start.isValid() ? start : QDate::currentDate();
    y = from.year();
    m = from.month();
    d = from.day();
    // A day nobody typed never makes the date impossible: the starting day
    // is brought back to the last day of the month the walk ends on.
    if (!date_walk(y, m, d) && m >= 1 && m <= 12) d = std::min(d, wind_dates::monthLength(y, m));
}

QDate rbc_efldDate::getDate(const QDate &start)
{
    int y, m, d;
    date_parts(start, y, m, d);
    return QDate(y, m, d);
}

QDate rbc_efldDate::nearestDate(const QDate &start)
{
    int y, m, d;
    date_parts(start, y, m, d);
    m = std::min(m, 12);
    return QDate(y, m, std::min(d, wind_dates::monthLength(y, m)));
}

void rbc_efldDate::date_typed(int &y, int &m, int &d)
{
    const QDate today = QDate::currentDate();
    int c[3] = {today.year(), today.month(), today.day()};
    bool dayTyped = false;
    for (rbc_efldDate *p = this; p; p = p->m_index == Day ? nullptr : p->fieldNext()) {
        if (p->date_text().isEmpty()) continue;
        c[p->m_index] = p->date_value();
        dayTyped = dayTyped || p->m_index == Day;
    }
    y = c[Year];
    m = c[Month];
    d = c[Day];
    if (!dayTyped && m >= 1 && m <= 12) d = std::min(d, wind_dates::monthLength(y, m));
}

rbc_efldDate *rbc_efldDate::completeDate()
{
    int c[3];
    date_typed(c[Year], c[Month], c[Day]);
    // Only the empty parts are written: what was typed stays as it is.
    rbc_efldDate *first = nullptr;
    for (rbc_efldDate *p = this; p; p = p->m_index == Day ? nullptr : p->fieldNext()) {
        if (!p->date_text().isEmpty()) continue;
        p->typeValue(c[p->m_index]);
        if (!first) first = p;
    }
    return first;
}

rbc_efldDate *rbc_efldDate::date_filled()
{
    for (rbc_efldDate *p = this; p; p = p->m_index == Day ? nullptr : p->fieldNext())
        if (p->m_filled) return p;
    return nullptr;
}

bool rbc_efldDate::settleDate(const QString &name, const QString &record)
{
    const bool empty = isEmptyDate();
    rbc_efldDate *filled = date_filled();
    rbc_efldDate *shown = completeDate();
    // A date that does not exist is told as the parts now show it.
    if (!validateDate()) return false;
    if (!shown && !filled) return true;
    // The first part the person did not type takes the focus.
    if (!shown || (filled && filled->m_index < shown->m_index)) shown = filled;
    // Once told, what the parts show is what the next Save stores.
    for (rbc_efldDate *p = this; p; p = p->m_index == Day ? nullptr : p->fieldNext()) p->m_filled = false;
    // Told in words: nothing was stored, and the date the next Save stores
    // is the one the parts now show.
    const QString now = empty ? QStringLiteral("today's date") : getDate().toString(Qt::ISODate);
    mDialog::show(QApplication::activeWindow(), mDialog::Icon::Note, QStringLiteral("Date Completed"),
                  QStringLiteral("The %1 was %2: it is now %3. Press Save again to store %4.")
                      .arg(name, empty ? QStringLiteral("empty") : QStringLiteral("not typed in full"), now, record));
    shown->setFocus();
    shown->selectAll();
    return false;
}

bool rbc_efldDate::isEmptyDate()
{
    if (!date_text().isEmpty()) return false;
    if (m_index == Day) return true;
    rbc_efldDate *next = fieldNext();
    return !next || next->isEmptyDate();
}

bool rbc_efldDate::isWholeDate()
{
    int y, m, d;
    return !date_filled() && date_walk(y, m, d) && getDate().isValid();
}

bool rbc_efldDate::hasDate()
{
    if (date_text().isEmpty()) return false;
    if (m_index == Day) return true;
    rbc_efldDate *next = fieldNext();
    return next && next->hasDate();
}

void rbc_efldDate::reset()
{
    setString(QString());
    if (m_index == Day) return;
    if (rbc_efldDate *next = fieldNext()) next->reset();
}

bool rbc_efldDate::isValidDate()
{
    int y, m, d;
    date_typed(y, m, d);
    return QDate(y, m, d).isValid();
}

bool rbc_efldDate::validateDate()
{
    // Every part that holds text counts as typed, 0 too: year 0000 or month
    // 00 names no date and is told, never taken for an empty part.
    int y, m, d;
    date_typed(y, m, d);
    if (QDate(y, m, d).isValid()) return true;
    mDialog::show(QApplication::activeWindow(), mDialog::Icon::Stop, QStringLiteral("Invalid Date"),
                  QStringLiteral("There is no date %1-%2-%3. Please correct it before saving.")
                      .arg(y, 4, 10, QLatin1Char('0'))
                      .arg(m, 2, 10, QLatin1Char('0'))
                      .arg(d, 2, 10, QLatin1Char('0')));
    return false;
}
