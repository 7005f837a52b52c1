#pragma once
// The font pop-up of the installed font families (see rbc_popmFont.h).
#include "rbc_popmFont.h"

class rbc_popmFnom : public rbc_popmFontBase {
    Q_OBJECT
public:
    // Lists the installed font families, then chooses "Helvetica".
    explicit rbc_popmFnom(QWidget *parent = nullptr);

    using QWidget::setFont;
    // Chooses the font by name (letter case ignored) and previews it. A name
    // that is not installed is kept as a row of its own and chosen, so that a
    // stored choice survives being shown and saved back. Empty: no change.
    virtual void setFont(const QString &name);

protected:
    void preview() override;
};
