#pragma once
// The combo box of the program: a list of rows joined to an editable text.
//
// While the change lock is off, every change of the text raises coreChanged
// and then coreSelected, and a row chosen from the list raises coreSelected.
// setChoice works under the lock. A row counts as chosen only while the text
// is that row's text: typing keeps the toolkit's index but leaves no row chosen.
// Typed texts are never added as rows. Alt with a letter types nothing into
// the text (as in every text field of the program).
#include "core/Hook.h"

#include <QComboBox>
#include <QVariant>

class rbc_cmboCore : public QComboBox {
    Q_OBJECT
public:
    explicit rbc_cmboCore(QWidget *parent = nullptr);

    // A number chooses that row (clamped; -1 when there are no rows); a text
    // becomes the text as it is. Anything else, nothing included, changes nothing.
    virtual void setChoice(const QVariant &choice);
    // True when a row is chosen or the text is not empty.
    virtual bool hasChoice() const;
    // The number of the last row whose text equals `text` (letter case
    // ignored), or -1.
    virtual int getIndex(const QString &text) const;
    // The chosen row: the current row while the text is its text, else -1.
    int chosenRow() const;

    // ---- events ------------------------------------------------------------
    virtual void coreSelected() { on_coreSelected(); }
    virtual void coreChanged() { on_coreChanged(); }
    Hook<void()> on_coreSelected;
    Hook<void()> on_coreChanged;

protected:
    // The keys come to the combo box, which hands them to its line; some
    // reach the line directly.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The framework's notice that the text changed.
    virtual void Event_TextChange();
    // The framework's notice that a row was chosen from the list.
    virtual void Event_Change();
    virtual void setLock(bool state) { pLck = state; }
    virtual bool isLocked() const { return pLck; }

private:
    bool pLck = false;
    bool m_rowsChanging = false;
};
