/*
 * Joins a row list to an editable line and reports changes of either. Text edits lead to
 * Event_TextChange and index changes to Event_Change; both stay silent while the lock is set or
 * m_rowsChanging is true. chosenRow compares the line with the current row, because typing can
 * leave the index pointing at a row whose text is no longer shown.
 */
#include "rbc_cmboCore.h"
#include "rbc_efldBase.h"
#include "rbc_popmCore.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

rbc_cmboCore::rbc_cmboCore(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The default completer would extend typed text to a matching row's text.
    setCompleter(nullptr);
    // Needs setEditable first, since lineEdit() is null on a box that is not editable.
    lineEdit()->installEventFilter(this);
    rbc_choice::guardRows(this, &m_rowsChanging);
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_rowsChanging) Event_TextChange();
    });
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_rowsChanging) Event_Change();
    });
}

void rbc_cmboCore::keyPressEvent(QKeyEvent *event)
{
    if (rbc_efldBase::isAltCharacter(event)) event->accept();
    else QComboBox::keyPressEvent(event);
}

bool rbc_cmboCore::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress
        && rbc_efldBase::isAltCharacter(static_cast<QKeyEvent *>(event)))
        return true;
    // Keys other than Alt characters, and events of other objects, take the normal route.
    return QComboBox::eventFilter(watched, event);
}

void rbc_cmboCore::Event_TextChange()
{
    if (isLocked()) return;
    coreChanged();
    coreSelected();
}

void rbc_cmboCore::Event_Change()
{
    if (!isLocked()) coreSelected();
}

void rbc_cmboCore::setChoice(const QVariant &choice)
{
    setLock(true);
    qint64 n = 0;
    if (rbc_choice::isNumber(choice, &n)) {
        // With three rows, 7 gives row 2 and -4 gives row 0.
        const int row = count() > 0 ? int(std::clamp<qint64>(n, 0, count() - 1)) : -1;
        setCurrentIndex(row);
        // The line must hold exactly the row's text, or chosenRow would answer -1 for the row just
        // set.
        if (row >= 0 && currentText() != itemText(row)) setEditText(itemText(row));
    } else if (rbc_choice::isText(choice)) {
        setEditText(choice.toString());
    }
    setLock(false);
}

int rbc_cmboCore::chosenRow() const
{
    const int row = currentIndex();
    // The comparison is exact, unlike getIndex: "apple" typed over row "Apple" leaves no row
    // chosen.
    return row >= 0 && itemText(row) == currentText() ? row : -1;
}

bool rbc_cmboCore::hasChoice() const { return chosenRow() >= 0 || !currentText().isEmpty(); }

int rbc_cmboCore::getIndex(const QString &text) const
{
    int found = -1;
    for (int row = 0; row < count(); ++row)
        if (rbc_choice::same(itemText(row), text)) found = row;
    return found;
}
