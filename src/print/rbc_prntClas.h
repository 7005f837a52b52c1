#pragma once
// The category printer: the page printer of the categories list. A category
// list runs over as many pages as it needs: a line that would reach below the
// bottom limit starts the next page, where the lines go on (a page's first line
// is always drawn, however small the page).
#include "rbc_prntCore.h"

class rbc_prntClas : public rbc_prntCore {
public:
    // The categories list's title, "Custom Health Categories".
    static const QString kTitle;
    QString prntName() const override { return kTitle; }
    void printLine(int level, const QString &text) override;
};
