#pragma once
// The vaccine combo box: five listed vaccines (keys 1 to 5), a separator and
// "Other..." (key 0, nothing chosen yet); a typed name that is no row's text
// has key 7, the number of items of the list.
#include "controls/rbc_cmboCore.h"

class rbc_cmboImmu : public rbc_cmboCore {
    Q_OBJECT
public:
    static const QString kList;
    static const QString kOther;

    // Builds the rows; none is chosen.
    explicit rbc_cmboImmu(QWidget *parent = nullptr);

    // The chosen row's key, or 7 when no row is chosen.
    virtual qint32 getKey() const;
    // Shows a stored vaccine by its name (letter case ignored): its row, or
    // "Other..." with the name as the text. The key is not used. No event.
    virtual void setRecord(qint32 key, const QString &name);

protected:
    virtual void Event_Open();
};
