#pragma once
// The pop-up menu of the program: a closed list of rows of which one is chosen.
//
// coreChanged follows every change of the chosen row made while the change
// lock is off, which is a user's choice; setChoice chooses under the lock.
// Adding or removing rows raises nothing, and a pop-up that gets its first
// rows keeps no row chosen (-1) until one is chosen.
#include "core/Hook.h"

#include <QComboBox>
#include <QVariant>

class rbc_popmCore : public QComboBox {
    Q_OBJECT
public:
    explicit rbc_popmCore(QWidget *parent = nullptr);

    virtual void setLock(bool state) { pLck = state; }
    // Chooses a row by number (clamped to the rows) or by text (the first row
    // equal to it, letter case ignored; no match leaves the choice as it is).
    // An empty choice does nothing; one of any other kind changes nothing.
    virtual void setChoice(const QVariant &choice);

    // ---- events ------------------------------------------------------------
    virtual void coreChanged() { on_coreChanged(); }
    Hook<void()> on_coreChanged;

protected:
    // The framework's notice that the chosen row changed.
    virtual void Event_Change();
    virtual bool isLocked() const { return pLck; }

private:
    bool pLck = false;
    bool m_rowsChanging = false;
};

namespace rbc_choice {
// True when the value holds a whole number; its value in `n`.
bool isNumber(const QVariant &v, qint64 *n);
// True when the value holds a text.
bool isText(const QVariant &v);
// Row texts are compared without regard to letter case.
bool same(const QString &a, const QString &b);
// Makes rows added to or taken from a combo box raise no change notices, and
// keeps an empty combo box's index at -1 (and its text) when rows arrive.
void guardRows(QComboBox *box, bool *changing);
} // namespace rbc_choice
