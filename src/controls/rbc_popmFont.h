#pragma once
// What the font pop-ups share: the installed font families (rbc_popmFnom.h)
// and the font sizes (rbc_popmFSiz.h). Each previews its value on the label that its owner gives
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
