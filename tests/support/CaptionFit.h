#pragma once
// Whether every caption of a window shows its whole text, measured as the
// program measures it: fonts in points at 72 per inch (so a point is a pixel),
// the program's base font (kvJL_core::kFontPoints), the style's own margins.
//
//   captionfit::ProgramFont font;          // before the window is made
//   w.show();
//   QCOMPARE(captionfit::misfits(&w), QStringList());
//
// misfits walks the window's labels, buttons (push, tool, check, radio), group
// box titles and the rows of its pop-up menus and combo boxes, on every page of
// every stacked or tab widget, and names each text wider than its control's room:
// "lbl_name: text (needs 83, has 80)". Word-wrapped labels must hold their text
// in their height. Hidden controls, and controls on hidden panels, are skipped.
//
// Every caption shows whole at the program's font (12 points, `kvJL_core::kFontPoints`, measured at 72 per inch).
// tests/support/CaptionFit.h: make `captionfit::ProgramFont font;` before the window, show it, then
// `captionfit::misfits(&w)` names every label, button, check box, radio button, group title, pop-up's chosen row and
// opened list row wider than its room (all pages of stacked and tab widgets). A new window adds one line to the
// table of tests/app/tst_captions.cpp, which walks every window of the program.
#include <QFont>
#include <QStringList>

class QWidget;

namespace captionfit {

// Sets the application font as the program does, for as long as it lives.
class ProgramFont {
public:
    ProgramFont();
    ~ProgramFont();
    ProgramFont(const ProgramFont &) = delete;
    ProgramFont &operator=(const ProgramFont &) = delete;

private:
    QFont m_saved;
};

// The misfits of the window `window` (shown, laid out); empty when all fit.
QStringList misfits(QWidget *window);

// The width of `text` in `font` at 72 per inch.
int textWidth(const QFont &font, const QString &text);

} // namespace captionfit
