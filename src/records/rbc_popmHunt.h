#pragma once
// The height unit pop-up (see rbc_popmUnit.h).
#include "rbc_popmUnit.h"

class rbc_popmHunt : public rbc_popmUnit {
    Q_OBJECT
public:
    static const QString kList;
    // meters, centimeters, inches, feet.
    static const Chain kChain;
    explicit rbc_popmHunt(QWidget *parent = nullptr) : rbc_popmUnit(kList, kChain, parent) {}
};
