#pragma once
// A colour as the preferences file keeps it: three bytes, red, green, blue.
// The store has no graphics: the application registers conversions to and from
// QColor, so a Dictionary value reads as either.
#include <QMetaType>
#include <QtGlobal>

struct mColour {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    friend bool operator==(const mColour &a, const mColour &b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};
Q_DECLARE_METATYPE(mColour)
