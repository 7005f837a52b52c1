#pragma once
// The weight unit pop-up (see rbc_popmUnit.h).
#include "rbc_popmUnit.h"

class rbc_popmWunt : public rbc_popmUnit {
    Q_OBJECT
public:
    static const QString kList;
    // kilograms, grams, pounds, stones.
    static const Chain kChain;
    explicit rbc_popmWunt(QWidget *parent = nullptr) : rbc_popmUnit(kList, kChain, parent) {}
};
