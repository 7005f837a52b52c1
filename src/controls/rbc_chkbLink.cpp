/*
 * Converts between an integer and a chain of check boxes, using each box's index as its bit
 * number. setMask and getMask start the walk at the box they are called on, so earlier boxes are
 * reached only if the chain loops back.
 */
#include "rbc_chkbLink.h"

rbc_chkbLink::rbc_chkbLink(QWidget *parent) : rbc_chkbCore(parent) {}

rbc_chkbLink::rbc_chkbLink(const QString &text, QWidget *parent) : rbc_chkbCore(text, parent) {}

int rbc_chkbLink::index() const
{
    if (m_index >= 0) return m_index;
    const QString name = objectName();
    // "opt_3" gives 3, while "opt" and "opt_x" give 0.
    const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
    if (cut < 0) return 0;
    bool ok = false;
    const int n = name.mid(cut + 1).toInt(&ok);
    return ok && n >= 0 ? n : 0;
}

QList<rbc_chkbLink *> rbc_chkbLink::group()
{
    QList<rbc_chkbLink *> boxes;
    for (rbc_chkbLink *box = this; box && !boxes.contains(box); box = box->linkNext()) boxes.append(box);
    return boxes;
}

void rbc_chkbLink::setMask(int mask)
{
    // Bit n of the mask widened with its sign: past bit 31 every bit is the sign.
    const qint64 wide = mask;
    for (rbc_chkbLink *box : group()) {
        const int n = box->index();
        // Mask 5 checks boxes 0 and 2 and clears the others; mask -1 checks them all.
        box->setState(((wide >> qMin(n, 63)) & 1) != 0);
    }
}

int rbc_chkbLink::getMask()
{
    quint64 value = 0;
    for (rbc_chkbLink *box : group()) {
        const int n = box->index();
        if (box->isChecked() && n < 64) value |= quint64(1) << n;
    }
    // Bits above 31 are dropped, and a checked box 31 makes the result negative.
    return int(quint32(value & 0xffffffffu));
}
