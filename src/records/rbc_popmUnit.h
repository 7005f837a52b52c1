#pragma once
// Unit pop-ups: the weight unit (rbc_popmWunt: 1 grams, not shown, 2
// kilograms, 3 pounds, 4 stones) and the height unit (rbc_popmHunt: 1 meters,
// not shown, 2 centimeters, 3 feet, 4 inches). When the user chooses another
// unit, the number in the owner's valueField is converted from the unit shown
// before (prevKey, or the unit last given to setKey or showValue) to the
// chosen one and written back as the bio window shows every measure
// (mBiodata::decimalText: hundredths, no trailing zeros) as a plain change of
// the field's text (so the field reports it), then valueChanged is raised.
// setKey, setChoice and showValue convert nothing. A field that holds no
// number (or 0), or a number in no known unit, is left as it is.
//
// The number the person typed (or the one the owner showed) stays the
// source while the field holds what the pop-up wrote: each further choice
// converts from that source, and choosing its unit again writes it back as it
// was (168 cm, feet, cm: 168). A text typed into the field becomes the new
// source. A converted number is stored as it shows (180 cm in inches: 70.87);
// shownValue gives the source at full precision only while it shows in its
// own unit, so that a stored number nobody converted is stored again as it was.
//
// Unit pop-ups (`rbc_popmUnit`) convert from the number typed or shown (the source) while the field holds what a
// conversion wrote; the source's own unit brings it back as it was (a stored unit the pop-up does not offer converts
// nothing). The window shows stored values with `showValue(unit, value)`; Save checks the field's text with
// `mBiodata::readMeasure` (a plain decimal number, two decimals at most, or nothing) whatever it holds, and stores
// the text's number (a converted one as it shows), or `shownValue` (the source at full precision) while the field
// shows the source in its own unit; every measure shows as `mBiodata::decimalText` (hundredths, no trailing zeros).
#include "rbc_popmRrcd.h"

class rbc_efldCore;

class rbc_popmUnit : public rbc_popmList {
    Q_OBJECT
public:
    // One step of the chain of units: from the unit before it to its own,
    // multiply (or divide) by the factor.
    struct Step {
        double factor;
        bool multiply;
    };
    // The units' keys in chain order and the steps between neighbours.
    struct Chain {
        qint32 keys[4];
        Step steps[3];
    };

    // The value converted from unit `from` to unit `to` along the chain, the
    // operations done in chain order; unchanged when either key has no place
    // in it or both are the same.
    static double convert(const Chain &chain, double value, qint32 from, qint32 to);
    // The decimal number a text starts with (blanks before it skipped; sign,
    // fraction and exponent read); 0 when none.
    static double leadingDecimal(const QString &text);

    void rcrdChanged() override;
    // Shows a stored unit (see rbc_popmRrcd); the field's number is the source again.
    void setKey(qint32 key) override;
    // Shows a stored number and its unit: the unit as setKey does, the number
    // in the valueField as the window shows measures, without change events;
    // the stored number, at full precision, is the source. A unit the pop-up
    // does not offer gives a source in no unit: it converts nothing.
    virtual void showValue(qint32 key, double value);
    // While the field shows the source in its own unit as the pop-up wrote
    // it (showValue, or a conversion back): true, and `value` is the source at
    // full precision. False after a conversion to another unit (the number is
    // stored as it shows) or once the person typed into the field: read its text.
    virtual bool shownValue(double &value);

    // ---- events ------------------------------------------------------------
    virtual rbc_efldCore *valueField() { return on_valueField(); }
    virtual void valueChanged() { on_valueChanged(); }
    Hook<rbc_efldCore *()> on_valueField;
    Hook<void()> on_valueChanged;

protected:
    rbc_popmUnit(const QString &list, const Chain &chain, QWidget *parent);

private:
    bool inChain(qint32 key) const;

    const Chain &m_chain;
    QString m_source;         // the number as typed or shown, in unit m_sourceKey
    double m_sourceValue = 0; // its value, at full precision
    qint32 m_sourceKey = 0;
    QString m_written; // what the pop-up last wrote; null: no source kept
};
