#pragma once
// A check box that is one bit of an integer mask kept by a group of boxes.
//
// The boxes of a group form a control array (objectName "name_index"); box n
// stands for bit n. The owner calls setMask and getMask on the first box and
// answers linkNext with the box of the next index, or none after the last.
// Owners of linked boxes hear of clicks through coreChanged only: coreLock
// is taken over and says nothing.
#include "rbc_chkbCore.h"

class rbc_chkbLink : public rbc_chkbCore {
    Q_OBJECT
public:
    explicit rbc_chkbLink(QWidget *parent = nullptr);
    rbc_chkbLink(const QString &text, QWidget *parent);

    // The box's index in its control array: the one given to setIndex, or
    // else the number after the last "_" of the objectName (0 without one).
    int index() const;
    void setIndex(int index) { m_index = index; }

    // Sets every box of the group from its bit of the mask, without coreChanged.
    virtual void setMask(int mask);
    // The mask that the checked boxes of the group make.
    virtual int getMask();

    // ---- events ------------------------------------------------------------
    void coreLock(bool) override {}
    // The next box of the group, or none after the last.
    virtual rbc_chkbLink *linkNext() { return on_linkNext(this); }

    Hook<rbc_chkbLink *(rbc_chkbLink *)> on_linkNext;

private:
    // The group from this box on; a box met twice ends the walk.
    QList<rbc_chkbLink *> group();

    int m_index = -1;
};
