#pragma once
// The bio-data printout: the page printer with the account's bio-data
// sections (mask 1 general, 2 medical, 4 contact). The sections themselves
// come with the bio-data printout; until then printBiod prints nothing.
#include "rbc_prntCore.h"

class rbc_prntBiod : public rbc_prntCore {
public:
    // Between an open that gave true and close: with sections above 0, the
    // title "Patient Bio Data" and the chosen sections from the line position,
    // never starting a page. Prints nothing yet.
    virtual void printBiod(int sections, qint32 userID)
    {
        Q_UNUSED(sections);
        Q_UNUSED(userID);
    }
};
