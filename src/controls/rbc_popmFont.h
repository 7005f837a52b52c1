#pragma once
// Font pop-ups: the installed font families (rbc_popmFnom) and the font sizes
// (rbc_popmFSiz). Each previews its value on the label that its owner gives
// through fontPreview, and tells the owner of user choices through
// fontChanged only (they take over coreChanged). Setting the value from
// code previews it without fontChanged.
#include "rbc_popmCore.h"

class QLabel;

// What the two share: the preview label and the owner's event.
class rbc_popmFontBase : public rbc_popmCore {
    Q_OBJECT
public:
    using rbc_popmCore::rbc_popmCore;

    // ---- events ------------------------------------------------------------
    // A user choice: preview it, then tell the owner.
    void coreChanged() override;
    virtual QLabel *fontPreview() { return on_fontPreview(); }
    virtual void fontChanged() { on_fontChanged(); }
    Hook<QLabel *()> on_fontPreview;
    Hook<void()> on_fontChanged;

protected:
    // Shows the chosen value on the preview label.
    virtual void preview() = 0;
};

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
