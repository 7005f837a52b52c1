#pragma once
// The font pop-up of the font sizes (see rbc_popmFont.h).
#include "rbc_popmFont.h"

class rbc_popmFSiz : public rbc_popmFontBase {
    Q_OBJECT
public:
    // Lists the sizes 9 to 20 of the size table, then chooses 11.
    explicit rbc_popmFSiz(QWidget *parent = nullptr);

    // The chosen size; 0 when no row is chosen.
    virtual int getSize() const;
    // Chooses the row of that size (the choice stays when there is none) and
    // gives the preview label that size in either case. Size <= 0: no change.
    virtual void setSize(int size);

protected:
    void preview() override { previewSize(getSize()); }

private:
    void previewSize(int size);
};
